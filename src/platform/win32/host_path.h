#pragma once
// From the paths the program writes to the paths of Windows. Drive letters
// are real and names are found without regard to case by the file system
// itself, so the only work is the separator: `/` becomes `\`, so that
// `HOME/` and `D:/FILES/` name the same folders as `HOME\` and `D:\FILES\`.

#include <string>
#include <string_view>

namespace vandrel::platform {

/// The Windows path for `path`. Raises 64 for a path holding a 00h byte,
/// which the API would silently cut short.
std::string native_path(std::string_view path);

/// `folder` (a native path; empty for the current folder, `X:` for the
/// current folder of drive X) and `name` joined with at most one `\`.
std::string join_native(std::string_view folder, std::string_view name);

/// The pattern of a FindFirstFile call listing every entry of `folder`.
inline std::string every_entry_of(std::string_view folder) { return join_native(folder, "*"); }

}  // namespace vandrel::platform
