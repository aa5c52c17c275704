#include "platform/win32/dir_search.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/win32/host_path.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

// Closes a search handle on every way out.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::string_view bounded(const char* text, size_t capacity) {
  return std::string_view(text, ::strnlen(text, capacity));
}

// The name under which an entry takes part in the search, upper-cased:
// its own name when that is a DOS name, else its short alias; nothing for
// an entry that is no plain file or has no DOS name at all.
std::optional<std::string> dos_name_of(const WIN32_FIND_DATAA& entry) {
  constexpr DWORD kNoPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  if ((entry.dwFileAttributes & kNoPlainFile) != 0) return std::nullopt;
  std::string_view name = bounded(entry.cFileName, sizeof entry.cFileName);
  if (!is_valid_dos_name(name)) {
    name = bounded(entry.cAlternateFileName, sizeof entry.cAlternateFileName);
    if (!is_valid_dos_name(name)) return std::nullopt;
  }
  return dos_upper(name);
}

// The native folder of `folder`; nothing for a path the API cannot take.
std::optional<std::string> native_folder(std::string_view folder) {
  try {
    return native_path(folder);
  } catch (const Error&) {
    return std::nullopt;  // a bad path is a folder with no files
  }
}

SearchedSizes& searched_sizes() {
  static SearchedSizes sizes;
  return sizes;
}

uint64_t searches_made = 0;

uint64_t entry_size(const WIN32_FIND_DATAA& entry) {
  return (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

}  // namespace

const SearchedSizes& last_searched_sizes() { return searched_sizes(); }

uint64_t whole_searches() { return searches_made; }

std::string searched_folder_key(std::string_view folder) {
  std::optional<std::string> native = native_folder(folder);
  if (!native) return {};
  while (!native->empty() && (native->back() == '\\' || native->back() == '/')) native->pop_back();
  return dos_upper(*native);
}

std::vector<std::string> folder_file_names(std::string_view folder) {
  std::vector<std::string> names;
  std::optional<std::string> native = native_folder(folder);
  if (!native) return names;
  WIN32_FIND_DATAA entry;
  FindHandle search(::FindFirstFileExA(every_entry_of(*native).c_str(), FindExInfoStandard,
                                       &entry, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
  if (!search.valid()) return names;
  constexpr DWORD kNoPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  do {
    if ((entry.dwFileAttributes & kNoPlainFile) == 0)
      names.emplace_back(bounded(entry.cFileName, sizeof entry.cFileName));
  } while (::FindNextFileA(search.get(), &entry));
  std::sort(names.begin(), names.end());
  return names;
}

// Adds the upper-cased DOS names of the plain files in `folder` that match
// `pattern` to `matches`, in the order of the folder.
void scan_folder(std::string_view folder, const DosPattern& pattern, ScanStop stop,
                 std::vector<std::string>& matches) {
  // A search that reads the folder whole notes the sizes of its matches.
  SearchedSizes* noted = nullptr;
  if (stop == ScanStop::kAtEnd) {
    noted = &searched_sizes();
    noted->search = ++searches_made;
    noted->folder = searched_folder_key(folder);
    noted->sizes.clear();
  }
  std::optional<std::string> native = native_folder(folder);
  if (!native) return;
  WIN32_FIND_DATAA entry;
  FindHandle search(::FindFirstFileExA(every_entry_of(*native).c_str(), FindExInfoStandard,
                                       &entry, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
  if (!search.valid()) return;
  do {
    std::optional<std::string> name = dos_name_of(entry);
    if (!name || !pattern.matches(*name)) continue;
    if (noted) noted->sizes.emplace(*name, entry_size(entry));
    matches.push_back(std::move(*name));
    if (stop == ScanStop::kAtFirstMatch) break;
  } while (::FindNextFileA(search.get(), &entry));
}

// Whether the one entry `name` (a valid DOS name, so no wild card) of
// `folder` is a plain file that the search finds under that name.
bool named_file_exists(std::string_view folder, std::string_view name) {
  std::optional<std::string> native = native_folder(folder);
  if (!native) return false;
  std::string path = join_native(*native, name);
  WIN32_FIND_DATAA entry;
  FindHandle search(::FindFirstFileExA(path.c_str(), FindExInfoStandard, &entry,
                                       FindExSearchNameMatch, nullptr, 0));
  if (!search.valid()) return false;
  std::optional<std::string> found = dos_name_of(entry);
  return found && *found == dos_upper(name);
}

PathKind native_path_kind(std::string_view path) {
  std::optional<std::string> native = native_folder(path);
  if (!native) return PathKind::kNothing;
  // An area path ending in a separator must tell a file of that name from
  // nothing there; a root (a lone separator, or X: and one) keeps its own.
  while (native->size() > 1 && (native->back() == '\\' || native->back() == '/') &&
         !(native->size() == 3 && (*native)[1] == ':'))
    native->pop_back();
  if (native->empty()) *native = ".";
  DWORD attributes = ::GetFileAttributesA(native->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return ::GetLastError() == ERROR_ACCESS_DENIED ? PathKind::kNoAccess : PathKind::kNothing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kFolder;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::kOther : PathKind::kFile;
}

bool native_folder_exists(std::string_view path) {
  return native_path_kind(path) == PathKind::kFolder;
}

}  // namespace vandrel::platform
