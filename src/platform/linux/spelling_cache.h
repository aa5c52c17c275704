#pragma once
// The names of the folders in which a name was looked for in another case,
// kept so that looking up many names of one large folder (a listing asks
// for the size of each file it shows) reads the folder once rather than
// once per name. A folder's names are read again when the folder has
// changed since (its modification time or identity differ), and at every
// lookup while the folder had changed just before its names were read: it
// might then have changed again within the same tick of its clock, unseen.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::platform {

/// The entries of one folder, packed one after the other so that a folder
/// of 100,000 names costs little more than the bytes of its names, each
/// with the type its folder entry gave (a DT_ value of dirent.h).
class FolderNameList {
 public:
  void add(std::string_view name, unsigned char type = DT_UNKNOWN) {
    bytes_.append(name);
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
    types_.push_back(type);
  }
  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  unsigned char type(size_t i) const { return types_[i]; }
  void clear() {
    bytes_.clear();
    ends_.clear();
    types_.clear();
  }

 private:
  std::string bytes_;
  std::vector<uint32_t> ends_;
  std::vector<unsigned char> types_;
};

/// The entries of a kept folder that have valid DOS names, as the directory
/// search sees them: each upper-cased, with the index of its entry in the
/// folder's list, in ascending byte order of the upper-cased names.
struct DosNameView {
  FolderNameList upper;           // the names, upper-cased, in order
  std::vector<uint32_t> entries;  // the index of each in the folder's list
};

/// How many folders are remembered: a path's folders and the areas (and
/// their upload folders) that the listings of a run read; and how many names
/// in all, so that many large folders cost no more than some megabytes (the
/// folder used last is kept whatever its size).
inline constexpr size_t kFoldersKept = 256;
inline constexpr size_t kFolderNamesKept = 262'144;

/// Every spelling under which `name` exists in the host folder `folder`
/// ("" for the current one) in any case, in byte order. Empty when there is
/// none or the folder cannot be read, except for want of a descriptor to
/// read it with: that raises 67, since the name may well be there.
std::vector<std::string> cached_spellings(const std::string& folder, std::string_view name);

/// The first of `cached_spellings`, or none.
std::optional<std::string> cached_other_spelling(const std::string& folder, std::string_view name);

/// Keeps `names`, every entry of the host folder `folder` as another search
/// has just read them whole, the folder having been in the state `status`
/// when the reading began. Spares the lookups that follow a directory
/// search (the sizes of the files found) a second reading.
void remember_folder_names(std::string_view folder, const struct stat& status, FolderNameList names);

/// The entries of the host folder `folder` as last read whole, when the
/// folder is still in the state `status` of that reading and had settled
/// before it (so that it cannot have changed unseen); null otherwise. The
/// list stays valid until the next call into this cache. A folder's entries
/// change only with its state; what a symbolic link points to does not, so
/// the caller looks at links anew.
const FolderNameList* kept_folder_names(std::string_view folder, const struct stat& status);

/// The DOS names of `names`, a list that `kept_folder_names` has just handed
/// out, made at the first request and kept with the list; null for a folder
/// of more than `kLargestDosView` entries, whose names are not kept twice.
/// Valid as long as the list.
const DosNameView* kept_dos_names(const FolderNameList& names);
inline constexpr size_t kLargestDosView = 4096;

}  // namespace vandrel::platform
