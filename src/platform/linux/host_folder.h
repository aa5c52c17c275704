#pragma once
// What a path of the program names on the host, and whether its folder may
// be written. The program itself never needs this (it only opens files and
// searches folders); the configuration check does, to tell the sysop which
// folders are missing, which are files, and which the user cannot write.

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::platform {

/// What `path`, mapped as `host_path` maps it, names (links followed). The
/// empty path is the current folder. Never raises: an unknown drive or a
/// path that cannot be mapped names nothing.
PathKind host_path_kind(std::string_view path);

/// Whether `path` is a folder (or a link to one).
bool host_folder_exists(std::string_view path);

/// Whether the running process, with its effective user and groups, may
/// read the entries of the folder `path` (kRead) or create and delete
/// entries in it (kWrite): the access the system grants (a read-only file
/// system, access lists and root included), not what the mode bits say.
/// False when the folder is missing.
bool host_folder_allows(std::string_view path, FolderAccess access);

/// The names of the regular files (links followed) in the folder `path`,
/// as the folder spells them, in byte order; none when it cannot be read.
std::vector<std::string> host_folder_file_names(std::string_view path);

/// Renames the file `from` to `to` (program paths), replacing a file of
/// that name in one step.
void replace_host_file(std::string_view from, std::string_view to);

}  // namespace vandrel::platform
