#pragma once
// The DOS directory search: plain files with valid DOS names that match a
// DOS pattern, upper-cased and in byte order, the same on every host. This
// part is the same everywhere; each host's folder scan (platform/<host>/
// dir_search.cc) provides the two hooks below it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace vandrel::platform {

/// The matches of `pattern_path` (a folder, then a DOS pattern), as
/// Env::find_files describes; never raises a numbered error.
std::vector<std::string> search_files(std::string_view pattern_path);

/// Whether `search_files(path)` would find anything; for a plain name the
/// host looks at that one entry instead of reading the whole folder.
bool plain_file_exists(std::string_view path);

// Host hooks.

enum class ScanStop { kAtEnd, kAtFirstMatch };

/// Adds the upper-cased DOS names of the plain files in `folder` that match
/// `pattern` to `matches`, in the order of the folder; a missing folder adds
/// nothing.
void scan_folder(std::string_view folder, const DosPattern& pattern, ScanStop stop,
                 std::vector<std::string>& matches);

/// Whether the one entry `name` (a valid DOS name, so no wild card) of
/// `folder` is a plain file that the search finds under that name.
bool named_file_exists(std::string_view folder, std::string_view name);

}  // namespace vandrel::platform
