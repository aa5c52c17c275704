#pragma once
// The DOS directory search on a Windows folder (the host hooks of
// platform/dos_search.h), giving exactly what it gives on Linux. A long name takes part through its short 8.3 alias when the
// volume keeps one, and is left out when it does not. Hidden and system
// files, folders and devices never match.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_search.h"
#include "platform/env.h"

namespace vandrel::platform {

/// Whether `path` names an existing folder (a trailing separator allowed,
/// the empty path the current folder, `X:` the current folder of drive X);
/// never raises.
bool native_folder_exists(std::string_view path);

/// What `path` names, for reports to the sysop (see Env::path_kind).
PathKind native_path_kind(std::string_view path);
/// The names of the plain files in `folder` as the folder spells them, in
/// byte order (see Env::folder_file_names); never raises.
std::vector<std::string> folder_file_names(std::string_view folder);

}  // namespace vandrel::platform
