#pragma once
// From the paths the program writes to the paths of the host: drive letters
// become the folders named by VANDREL_DRIVE_X, `\` becomes `/`, and a name
// that does not exist in the spelling given is looked for without regard to
// case, so that `VANDCONF.CFG` finds `vandconf.cfg`.

#include <optional>
#include <string>
#include <string_view>

namespace vandrel::platform {

/// The host path for `path`. Each name is taken in the spelling given when
/// an entry of that spelling exists (one system call when the whole path
/// exists so); otherwise its folder is searched for the name in another
/// case. A name that exists in no spelling keeps the one given, so that a
/// file created under it gets the program's spelling. Raises 76 for a drive
/// with no VANDREL_DRIVE_X variable and 64 for a path holding a 00h byte.
std::string host_path(std::string_view path);

/// The host path for `path` with every name in the spelling given: what
/// `host_path` gives when the whole path exists so, without a system call.
/// Callers try it first and turn to `host_path` only when it is missing.
/// Raises as `host_path` does.
std::string exact_host_path(std::string_view path);
/// The same into `exact`, whose room is used again: for a caller that opens
/// the same few paths again and again.
void exact_host_path_into(std::string_view path, std::string& exact);

/// When the entry at `host_path` is there but is no regular file (a folder,
/// a named pipe), the host path of a regular file whose name differs from it
/// only in case, in the same folder: the file that the directory search
/// finds under that name. None when the entry is a regular file, is missing,
/// or has no such neighbour.
/// What `host_path` gives for `path` when the path was found in another
/// spelling before and nothing has changed since (resolved_paths.h);
/// `exact_host_path` otherwise. Costs no system call: callers try it first
/// and turn to `host_path` only when it is missing.
std::string known_host_path(std::string_view path);

std::optional<std::string> regular_file_in_other_case(const std::string& host_path);

/// `folder` and `name` joined with one `/` (none after an empty folder).
std::string join_host_path(std::string_view folder, std::string_view name);

}  // namespace vandrel::platform
