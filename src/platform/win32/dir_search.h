#pragma once
// The DOS directory search on a Windows folder: plain files with valid DOS
// names that match a DOS pattern, upper-cased and in byte order, exactly as
// on Linux. A long name takes part through its short 8.3 alias when the
// volume keeps one, and is left out when it does not. Hidden and system
// files, folders and devices never match.

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::platform {

/// The matches of `pattern_path` (a folder, then a DOS pattern), as
/// Env::find_files describes; never raises a numbered error.
std::vector<std::string> search_files(std::string_view pattern_path);

/// Whether `search_files(path)` would find anything; for a plain name it
/// asks for that one entry instead of reading the whole folder.
bool plain_file_exists(std::string_view path);

/// Whether `path` names an existing folder (a trailing separator allowed,
/// the empty path the current folder, `X:` the current folder of drive X);
/// never raises.
bool native_folder_exists(std::string_view path);

}  // namespace vandrel::platform
