#pragma once
// The DOS directory search on a Linux folder: plain files with valid DOS
// names that match a DOS pattern, upper-cased and in byte order. It makes
// one pass over the folder and looks closer (a stat) only at matching names
// whose entry type leaves open whether they are regular files.

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::platform {

/// The matches of `pattern_path` (a folder, then a DOS pattern), as
/// Env::find_files describes; never raises a numbered error.
std::vector<std::string> search_files(std::string_view pattern_path);

/// Whether `search_files(path)` would find anything; for a plain name it
/// first tries the name as spelled with one stat.
bool plain_file_exists(std::string_view path);

}  // namespace vandrel::platform
