#include "platform/linux/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/linux/host_path.h"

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
  try {
    host_folder = host_path(folder);
  } catch (const Error&) {
    return;  // an unknown drive or a bad path is a folder with no files
  }
  DIR* dir = ::opendir(host_folder.empty() ? "." : host_folder.c_str());
  if (dir == nullptr) return;
  const int folder_fd = ::dirfd(dir);
  std::string upper;  // reused: a DOS name fits the string's own buffer
  while (const dirent* entry = ::readdir(dir)) {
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
}

// The plain file `name` (a valid DOS name) in `folder` as spelled, or in the
// spelling the host path lookup finds.
bool named_file_exists(std::string_view folder, std::string_view name) {
  try {
    std::string path = join_host_path(host_path(folder), name);
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

std::vector<std::string> search_files(std::string_view pattern_path) {
  FolderAndPattern split = split_folder_and_pattern(pattern_path);
  std::optional<DosPattern> pattern = DosPattern::parse(split.pattern);
  std::vector<std::string> matches;
  if (!pattern) return matches;
  scan_folder(split.folder, *pattern, Stop::kAtEnd, matches);
  // Names that differ only in case on the host are one DOS name.
  // std::string compares its bytes as unsigned char.
  std::sort(matches.begin(), matches.end());
  matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
  return matches;
}

bool plain_file_exists(std::string_view path) {
  FolderAndPattern split = split_folder_and_pattern(path);
  if (is_valid_dos_name(split.pattern) && named_file_exists(split.folder, split.pattern))
    return true;
  // A pattern, or a name whose spelling on the host is a folder while
  // another spelling is a file: the search decides.
  std::optional<DosPattern> pattern = DosPattern::parse(split.pattern);
  std::vector<std::string> matches;
  if (pattern) scan_folder(split.folder, *pattern, Stop::kAtFirstMatch, matches);
  return !matches.empty();
}

}  // namespace vandrel::platform
