// The DOS directory search on a Linux folder (the host hooks of
// platform/dos_search.h): one pass over the folder, looking closer (a stat)
// only at matching names whose entry type leaves open whether they are
// regular files; a plain name is first tried as spelled with one stat.

#include "platform/dos_search.h"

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
#include "platform/linux/resolved_paths.h"
#include "platform/linux/spelling_cache.h"

namespace vandrel::platform {
namespace {

constexpr size_t kLongestDosName = 12;

// Whether an entry of the type `type` is a regular file or a symbolic link
// to one. Only types that leave it open cost a stat (`look`).
template <class Look>
bool is_plain_file(unsigned char type, Look look) {
  if (type == DT_REG) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat status;
  return look(status) && S_ISREG(status.st_mode);
}

// Adds `name` upper-cased to `matches` when it is a DOS name that matches
// `pattern` and names a plain file; true when it was added.
template <class IsPlain>
bool add_match(std::string_view name, const DosPattern& pattern, IsPlain is_plain,
               std::string& upper, std::vector<std::string>& matches) {
  // Dot names are hidden on Linux (and `.` and `..` are no files).
  if (name.empty() || name[0] == '.' || name.size() > kLongestDosName) return false;
  if (!is_valid_dos_name(name)) return false;
  upper.assign(name);
  for (char& c : upper) c = dos_upper(c);
  if (!pattern.matches(upper) || !is_plain()) return false;
  matches.push_back(upper);
  return true;
}

// The host folder of `folder` and its state; false when there is none.
bool find_folder(std::string_view folder, std::string& host_folder, struct stat& status) {
  try {
    // The spelling given (or found before) first; a folder missing so may
    // exist in another case.
    host_folder = known_host_path(folder);
    if (::stat(host_folder.empty() ? "." : host_folder.c_str(), &status) == 0) return true;
    if (errno != ENOENT) return false;
    host_folder = host_path(folder);
  } catch (const Error&) {
    return false;  // an unknown drive or a bad path is a folder with no files
  }
  return ::stat(host_folder.empty() ? "." : host_folder.c_str(), &status) == 0;
}

}  // namespace

// Adds the upper-cased names of the plain files in `folder` that match
// `pattern` to `matches`, in the order of the folder.
void scan_folder(std::string_view folder, const DosPattern& pattern, ScanStop stop,
                 std::vector<std::string>& matches) {
  std::string host_folder;
  struct stat folder_status;
  if (!find_folder(folder, host_folder, folder_status)) return;
  std::string upper;  // reused: a DOS name fits the string's own buffer

  // A folder read whole before and unchanged since need not be read again.
  if (const FolderNameList* kept = kept_folder_names(host_folder, folder_status)) {
    // Its DOS names, kept upper-cased and in order, need only be matched;
    // the matches then come in the order the search hands them out.
    if (const DosNameView* dos = kept_dos_names(*kept)) {
      for (size_t k = 0; k < dos->upper.size(); ++k) {
        std::string_view upper_name = dos->upper[k];
        if (!pattern.matches(upper_name)) continue;
        size_t i = dos->entries[k];
        bool plain = is_plain_file(kept->type(i), [&](struct stat& status) {
          return ::stat(join_host_path(host_folder, (*kept)[i]).c_str(), &status) == 0;
        });
        if (!plain) continue;
        matches.emplace_back(upper_name);
        if (stop == ScanStop::kAtFirstMatch) break;
      }
      return;
    }
    for (size_t i = 0; i < kept->size(); ++i) {
      std::string_view name = (*kept)[i];
      auto is_plain = [&] {
        return is_plain_file(kept->type(i), [&](struct stat& status) {
          return ::stat(join_host_path(host_folder, name).c_str(), &status) == 0;
        });
      };
      if (add_match(name, pattern, is_plain, upper, matches) && stop == ScanStop::kAtFirstMatch) {
        break;
      }
    }
    return;
  }

  DIR* dir = ::opendir(host_folder.empty() ? "." : host_folder.c_str());
  if (dir == nullptr) return;
  const int folder_fd = ::dirfd(dir);
  // A search that reads the folder whole hands its names to the spelling
  // cache, so that the sizes asked for next and the next search of the
  // folder need no second reading. The state is the one taken before.
  const bool remember = stop == ScanStop::kAtEnd;
  FolderNameList all_names;
  while (const dirent* entry = ::readdir(dir)) {
    if (remember) all_names.add(entry->d_name, entry->d_type);
    std::string_view name(entry->d_name, ::strnlen(entry->d_name, kLongestDosName + 1));
    auto is_plain = [&] {
      return is_plain_file(entry->d_type, [&](struct stat& status) {
        return ::fstatat(folder_fd, entry->d_name, &status, 0) == 0;
      });
    };
    if (add_match(name, pattern, is_plain, upper, matches) && stop == ScanStop::kAtFirstMatch) {
      break;
    }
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
    // A file found in another spelling before, and nothing changed since.
    host_folder = exact_host_path(folder);
    if (std::optional<std::string> found = kept_resolution(join_host_path(host_folder, name))) {
      struct stat status;
      if (::stat(found->c_str(), &status) == 0 && S_ISREG(status.st_mode)) return true;
    }
    // A file found in the spelling given has its folder in that spelling too.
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
  try {
    for (const std::string& spelling : cached_spellings(host_folder, name)) {
      if (is_plain(spelling)) return true;
    }
  } catch (const Error&) {
  }
  return false;
}

}  // namespace vandrel::platform
