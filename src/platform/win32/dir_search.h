#pragma once
// The DOS directory search on a Windows folder (the host hooks of
// platform/dos_search.h), giving exactly what it gives on Linux. A long name takes part through its short 8.3 alias when the
// volume keeps one, and is left out when it does not. Hidden and system
// files, folders and devices never match.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// The sizes of the files the last search that read a folder whole found
/// (FindNextFile hands each entry's size out with its name), by the names
/// it gave them: a listing asks for the size of each name its search gave
/// (folder_lengths.h), and needs no second look at the folder for them.
struct SearchedSizes {
  std::string folder;   ///< the folder searched (`searched_folder_key`)
  uint64_t search = 0;  ///< the count of whole searches when it was made
  std::unordered_map<std::string, uint64_t> sizes;
};
const SearchedSizes& last_searched_sizes();
/// How many whole searches were made so far.
uint64_t whole_searches();
/// `folder` as `SearchedSizes::folder` holds it: native, upper-cased,
/// without a separator at its end; empty text for a path the API cannot
/// take.
std::string searched_folder_key(std::string_view folder);

}  // namespace vandrel::platform
