#pragma once
// Whether a path of the program names a folder on the host. The program
// itself never needs this (it only opens files and searches folders); the
// configuration check does, to tell the sysop which folders are missing.

#include <string_view>

namespace vandrel::platform {

/// Whether `path`, mapped as `host_path` maps it, is a folder (or a link to
/// one). The empty path is the current folder. Never raises: an unknown
/// drive or a path that cannot be mapped gives false.
bool host_folder_exists(std::string_view path);

}  // namespace vandrel::platform
