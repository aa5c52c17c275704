#pragma once
// The lengths of the files of small folders that listings show, kept while
// the folder is watched and unchanged (the host's `ChangeWatch`): a listing
// of an area asked for again and again costs no system call per file.
//
// Only plain files asked for by their own name in a watched folder are kept
// (no symbolic link, whose target could change unseen; no path); a folder of
// more than `kKeptLengthsPerFolder` files asked for keeps none, so that a
// listing of a large folder costs no more memory than before. Without a
// watch nothing is kept, and each length is the host's (`entry_lengths`).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cache_hooks.h"
#include "platform/env.h"
#include "platform/kept_names.h"

namespace vandrel::platform {

inline constexpr size_t kKeptLengthsPerFolder = 256;
/// The most lengths kept in all: a folder that would pass it makes room by
/// forgetting every folder kept until then.
inline constexpr size_t kKeptLengthsTotal = 8192;

class KeptLengths {
 public:
  /// Over the host's `hooks`, which must outlive it.
  explicit KeptLengths(CacheHooks& hooks) : hooks_(hooks) {}

  /// Lengths as `hooks.entry_lengths(host, folder)` gives them, from memory
  /// where they are kept.
  std::unique_ptr<FolderLengths> open(Env& host, std::string_view folder);

  /// Forgets the lengths kept for the folder of `path`, a file this process
  /// is about to write: its own writes may not have been heard of yet when
  /// it next lists the folder.
  void forget_folder_of(std::string_view path);
  /// The same for a path whose name was found already: a path in a folder
  /// of which nothing is kept costs a comparison.
  void forget_folder_of(KeptName& name);
  bool empty() const { return folders_.empty(); }

  /// How many times a length was looked up on the disk.
  size_t lookups() const { return lookups_; }

 private:
  friend class KeptFolderLengths;
  struct Length {
    uint64_t bytes = 0;
    uint64_t checked = ChangeWatch::kNever;
  };
  struct Folder {
    std::string host_folder;  // as found: the table is kept under it folded
    TextMap<Length> files;
    bool large = false;
    bool dropped = false;  // replaced by a folder of another spelling
  };
  // A folder (as the program spells it) found and watched while the watch's
  // count and the names' version stood as noted: while they stand, it is
  // the same folder, and its table is used without looking for it.
  struct Found {
    std::shared_ptr<Folder> table;
    uint64_t checked = ChangeWatch::kNever;
    uint64_t names_version = ChangeWatch::kNever;
  };
  Found* found_folder(std::string_view folder, uint64_t generation, uint64_t names_version);
  void note_found_folder(std::string_view folder, const std::shared_ptr<Folder>& table, uint64_t generation,
                         uint64_t names_version);

  CacheHooks& hooks_;
  TextMap<std::shared_ptr<Folder>> folders_;
  TextMap<Found> found_;
  size_t total_ = 0;
  size_t lookups_ = 0;
  // Moves with every folder or length taken in, so that a name that found
  // nothing kept of its folder may count on it while it stays.
  uint64_t version_ = 0;
};

}  // namespace vandrel::platform
