#include "platform/linux/spelling_cache.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <list>
#include <utility>

#include "platform/dos_names.h"
#include "platform/kept_names.h"
#include "platform/linux/os_error.h"

namespace vandrel::platform {
namespace {


// A folder changed this long before its names were read cannot have
// changed again unseen within the same tick of its modification time; one
// changed more recently is read anew at every lookup.
constexpr long long kSettledNanoseconds = 100'000'000;

struct FolderNames {
  std::string folder;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  // Whether the folder had settled when it was read: only then do its
  // names stand for it as long as its state stays the same.
  bool settled = false;
  FolderNameList names;  // as the folder spells them
  // The DOS names among them, for directory searches; made when first
  // needed (`has_dos_view`).
  DosNameView dos;
  bool has_dos_view = false;
  // An open-addressing table over `names` by their upper-cased form: each
  // slot holds an index + 1, or 0 when empty. Built when first needed.
  std::vector<uint32_t> slots;
};

long long nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The folder as the cache knows it: without a separator at its end.
std::string folder_key(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return std::string(folder);
}

bool same_state(const FolderNames& entry, const struct stat& status) {
  return entry.device == status.st_dev && entry.inode == status.st_ino &&
         nanoseconds(entry.modified) == nanoseconds(status.st_mtim);
}

// Notes the folder's state at the start of a reading.
void note_state(FolderNames& entry, const struct stat& status) {
  entry.device = status.st_dev;
  entry.inode = status.st_ino;
  entry.modified = status.st_mtim;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  entry.settled = nanoseconds(now) - nanoseconds(status.st_mtim) > kSettledNanoseconds;
}

// FNV-1a over the upper-cased bytes, so that spellings of one name meet.
uint64_t name_hash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(dos_upper(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  }
  return true;
}

constexpr size_t kLongestDosName = 12;

void build_dos_view(FolderNames& entry) {
  entry.has_dos_view = true;
  DosNameView& view = entry.dos;
  const FolderNameList& names = entry.names;
  // Dot names are hidden on Linux (and `.` and `..` are no files).
  std::vector<std::pair<std::string, uint32_t>> found;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view name = names[i];
    if (name.empty() || name[0] == '.' || name.size() > kLongestDosName) continue;
    if (!is_valid_dos_name(name)) continue;
    std::string upper(name);
    for (char& c : upper) c = dos_upper(c);
    found.emplace_back(std::move(upper), static_cast<uint32_t>(i));
  }
  std::sort(found.begin(), found.end());
  for (const auto& [upper, index] : found) {
    view.upper.add(upper);
    view.entries.push_back(index);
  }
}

void build_slots(FolderNames& entry) {
  // At most two thirds full, so that probe runs stay short.
  size_t size = 16;
  while (size < entry.names.size() + entry.names.size() / 2) size *= 2;
  entry.slots.assign(size, 0);
  for (size_t i = 0; i < entry.names.size(); ++i) {
    size_t slot = name_hash(entry.names[i]) & (size - 1);
    while (entry.slots[slot] != 0) slot = (slot + 1) & (size - 1);
    entry.slots[slot] = static_cast<uint32_t>(i + 1);
  }
}

bool read_names(FolderNames& entry, const struct stat& status) {
  note_state(entry, status);
  entry.names.clear();
  entry.slots.clear();
  entry.dos = {};
  entry.has_dos_view = false;
  DIR* dir = ::opendir(entry.folder.empty() ? "." : entry.folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* found = ::readdir(dir)) entry.names.add(found->d_name, found->d_type);
  ::closedir(dir);
  return true;
}

std::vector<std::string> look_up(FolderNames& entry, std::string_view name) {
  if (entry.slots.empty()) build_slots(entry);
  std::vector<std::string> spellings;
  const size_t mask = entry.slots.size() - 1;
  for (size_t slot = name_hash(name) & mask; entry.slots[slot] != 0; slot = (slot + 1) & mask) {
    std::string_view candidate = entry.names[entry.slots[slot] - 1];
    if (same_ignoring_case(candidate, name)) spellings.emplace_back(candidate);
  }
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

// Most recently used first, each also found by its folder.
struct KeptFolders {
  std::list<FolderNames> folders;
  TextMap<std::list<FolderNames>::iterator> by_folder;
  size_t names = 0;  // in all the folders' lists

  // The entry of `key` moved to the front, or null.
  FolderNames* find(std::string_view key) {
    auto found = by_folder.find(key);
    if (found == by_folder.end()) return nullptr;
    folders.splice(folders.begin(), folders, found->second);
    return &folders.front();
  }
  FolderNames& add(const std::string& key) {
    if (folders.size() == kFoldersKept) drop_last();
    folders.emplace_front();
    folders.front().folder = key;
    by_folder.emplace(key, folders.begin());
    return folders.front();
  }
  void drop_last() {
    names -= folders.back().names.size();
    by_folder.erase(folders.back().folder);
    folders.pop_back();
  }
  void drop_front() {
    names -= folders.front().names.size();
    by_folder.erase(folders.front().folder);
    folders.pop_front();
  }
  // After the front entry's names were read: room made behind it.
  void names_read(size_t before) {
    names = names - before + folders.front().names.size();
    while (names > kFolderNamesKept && folders.size() > 1) drop_last();
  }
};

KeptFolders& kept_folders() {
  // Left to the end of the process, which frees it faster than a destructor.
  static auto* folders = new KeptFolders;
  return *folders;
}

// The entry of `key`, moved to the front; a new empty one when there is none.
FolderNames& entry_for(const std::string& key, bool& known) {
  KeptFolders& kept = kept_folders();
  FolderNames* found = kept.find(key);
  known = found != nullptr;
  return known ? *found : kept.add(key);
}

}  // namespace

void remember_folder_names(std::string_view folder, const struct stat& status, FolderNameList names) {
  bool known = false;
  FolderNames& entry = entry_for(folder_key(folder), known);
  const size_t before = entry.names.size();
  note_state(entry, status);
  entry.slots.clear();
  entry.dos = {};
  entry.has_dos_view = false;
  entry.names = std::move(names);
  kept_folders().names_read(before);
}

const FolderNameList* kept_folder_names(std::string_view folder, const struct stat& status) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  FolderNames* entry = kept_folders().find(folder);
  if (entry == nullptr || !entry->settled || !same_state(*entry, status)) return nullptr;
  return &entry->names;
}

const DosNameView* kept_dos_names(const FolderNameList& names) {
  // kept_folder_names has just moved the folder it handed out to the front.
  std::list<FolderNames>& folders = kept_folders().folders;
  if (folders.empty() || &folders.front().names != &names) return nullptr;
  FolderNames& entry = folders.front();
  if (names.size() > kLargestDosView) return nullptr;
  if (!entry.has_dos_view) build_dos_view(entry);
  return &entry.dos;
}

std::vector<std::string> cached_spellings(const std::string& folder, std::string_view name) {
  struct stat status;
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return {};
  bool known = false;
  FolderNames& entry = entry_for(folder_key(folder), known);
  if (known && entry.settled && same_state(entry, status)) return look_up(entry, name);
  // A new folder, a changed one, or one that may have changed unseen.
  const size_t before = entry.names.size();
  const bool read = read_names(entry, status);
  kept_folders().names_read(before);
  if (!read) {
    int err = errno;
    kept_folders().drop_front();
    // Too few descriptors says nothing of the name: the caller must not
    // take it as missing.
    if (err == EMFILE || err == ENFILE) throw errno_error(err, folder);
    return {};
  }
  return look_up(entry, name);
}

std::optional<std::string> cached_other_spelling(const std::string& folder, std::string_view name) {
  std::vector<std::string> spellings = cached_spellings(folder, name);
  if (spellings.empty()) return std::nullopt;
  return spellings.front();
}

}  // namespace vandrel::platform
