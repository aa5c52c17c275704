#include "platform/dos_search.h"

#include <algorithm>
#include <optional>

#include "platform/dos_path.h"
#include "platform/name_sort.h"

namespace vandrel::platform {

std::vector<std::string> search_files(std::string_view pattern_path) {
  FolderAndPattern split = split_folder_and_pattern(pattern_path);
  std::optional<DosPattern> pattern = DosPattern::parse(split.pattern);
  std::vector<std::string> matches;
  if (!pattern) return matches;
  scan_folder(split.folder, *pattern, ScanStop::kAtEnd, matches);
  // In byte order, as std::string compares (a host may hand them out so
  // already). Names that differ only in case on the host, or a name and
  // another's short alias, are one DOS name.
  if (!std::is_sorted(matches.begin(), matches.end())) {
    sort_by_name(
        matches, [](const std::string& name) -> std::string_view { return name; },
        [](const std::string& a, const std::string& b) { return a < b; });
  }
  matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
  return matches;
}

bool plain_file_exists(std::string_view path) {
  FolderAndPattern split = split_folder_and_pattern(path);
  if (is_valid_dos_name(split.pattern)) return named_file_exists(split.folder, split.pattern);
  // A pattern: the search decides.
  std::optional<DosPattern> pattern = DosPattern::parse(split.pattern);
  std::vector<std::string> matches;
  if (pattern) scan_folder(split.folder, *pattern, ScanStop::kAtFirstMatch, matches);
  return !matches.empty();
}

}  // namespace vandrel::platform
