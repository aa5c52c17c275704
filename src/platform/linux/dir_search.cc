#include "platform/linux/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/linux/host_path.h"
#include "platform/name_sort.h"
#include "platform/linux/spelling_cache.h"

namespace vandrel::platform {
namespace {

constexpr size_t kLongestDosName = 12;

enum class Stop { kAtEnd, kAtFirstMatch };

// Whether the entry is a regular file or a symbolic link to one. Only types
// that leave it open cost a stat.
bool is_plain_file(int folder_fd, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status;
  return ::fstatat(folder_fd, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// Adds the upper-cased names of the plain files in `folder` that match
// `pattern` to `matches`, in the order of the folder.
void scan_folder(std::string_view folder, const DosPattern& pattern, Stop stop,
                 std::vector<std::string>& matches) {
  std::string host_folder;
  DIR* dir = nullptr;
  try {
    // The spelling given first; a folder missing so may exist in another case.
    host_folder = exact_host_path(folder);
    dir = ::opendir(host_folder.empty() ? "." : host_folder.c_str());
    if (dir == nullptr && errno == ENOENT) {
      host_folder = host_path(folder);
      dir = ::opendir(host_folder.empty() ? "." : host_folder.c_str());
    }
  } catch (const Error&) {
    return;  // an unknown drive or a bad path is a folder with no files
  }
  if (dir == nullptr) return;
  const int folder_fd = ::dirfd(dir);
  // A search that reads the folder whole hands its names to the spelling
  // cache, so that the sizes asked for next need no second reading.
  struct stat folder_status;
  const bool remember = stop == Stop::kAtEnd && ::fstat(folder_fd, &folder_status) == 0;
  FolderNameList all_names;
  std::string upper;  // reused: a DOS name fits the string's own buffer
  while (const dirent* entry = ::readdir(dir)) {
    if (remember) all_names.add(entry->d_name);
    // Dot names are hidden on Linux (and `.` and `..` are no files).
    if (entry->d_name[0] == '.') continue;
    size_t length = ::strnlen(entry->d_name, kLongestDosName + 1);
    if (length > kLongestDosName) continue;
    std::string_view name(entry->d_name, length);
    if (!is_valid_dos_name(name)) continue;
    upper.assign(name);
    for (char& c : upper) c = dos_upper(c);
    if (!pattern.matches(upper) || !is_plain_file(folder_fd, *entry)) continue;
    matches.push_back(upper);
    if (stop == Stop::kAtFirstMatch) break;
  }
  ::closedir(dir);
  if (remember) remember_folder_names(host_folder, folder_status, std::move(all_names));
}

// The plain file `name` (a valid DOS name) in `folder` in any spelling.
bool named_file_exists(std::string_view folder, std::string_view name) {
  std::string host_folder;
  auto is_plain = [&](std::string_view spelling) {
    std::string path = join_host_path(host_folder, spelling);
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  };
  try {
    // A file found in the spelling given has its folder in that spelling too.
    host_folder = exact_host_path(folder);
    if (is_plain(name)) return true;
    std::string found = host_path(folder);
    if (found != host_folder) {
      host_folder = std::move(found);
      if (is_plain(name)) return true;
    }
  } catch (const Error&) {
    return false;
  }
  // Another spelling may be the file, even where the first one is a folder.
  for (const std::string& spelling : cached_spellings(host_folder, name)) {
    if (is_plain(spelling)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> search_files(std::string_view pattern_path) {
  FolderAndPattern split = split_folder_and_pattern(pattern_path);
  std::optional<DosPattern> pattern = DosPattern::parse(split.pattern);
  std::vector<std::string> matches;
  if (!pattern) return matches;
  scan_folder(split.folder, *pattern, Stop::kAtEnd, matches);
  // Names that differ only in case on the host are one DOS name.
  // In byte order, as std::string compares.
  sort_by_name(
      matches, [](const std::string& name) -> std::string_view { return name; },
      [](const std::string& a, const std::string& b) { return a < b; });
  matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
  return matches;
}

bool plain_file_exists(std::string_view path) {
  FolderAndPattern split = split_folder_and_pattern(path);
  if (is_valid_dos_name(split.pattern)) return named_file_exists(split.folder, split.pattern);
  // A pattern: the search decides.
  std::optional<DosPattern> pattern = DosPattern::parse(split.pattern);
  std::vector<std::string> matches;
  if (pattern) scan_folder(split.folder, *pattern, Stop::kAtFirstMatch, matches);
  return !matches.empty();
}

}  // namespace vandrel::platform
