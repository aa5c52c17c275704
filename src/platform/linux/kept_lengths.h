#pragma once
// The lengths of the files of small folders that listings show, kept while
// the folder is watched and unchanged (change_watch.h): a listing of an
// area asked for again and again costs no system call per file.
//
// Only plain files asked for by their own name in a watched folder are kept
// (no symbolic link, whose target could change unseen; no path); a folder of
// more than `kKeptLengthsPerFolder` files asked for keeps none, so that a
// listing of a large folder costs no more memory than before.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/env.h"
#include "platform/linux/change_watch.h"

namespace vandrel::platform {

inline constexpr size_t kKeptLengthsPerFolder = 256;
/// The most lengths kept in all: a folder that would pass it makes room by
/// forgetting every folder kept until then.
inline constexpr size_t kKeptLengthsTotal = 8192;

class KeptLengths {
 public:
  /// With no watch, nothing is kept.
  explicit KeptLengths(ChangeWatch* watch) : watch_(watch) {}

  /// Lengths as `HostFolderLengths(env, folder)` gives them, from memory
  /// where they are kept.
  std::unique_ptr<FolderLengths> open(Env& env, std::string_view folder);

  /// Forgets the lengths kept for the folder of `host_path`, a file this
  /// process is about to write: its own writes may not have been heard of
  /// yet when it next lists the folder.
  void forget_folder_of(const std::string& host_path);

  /// How many times a length was looked up on the disk.
  size_t lookups() const { return lookups_; }

 private:
  friend class KeptFolderLengths;
  struct Length {
    uint64_t bytes = 0;
    uint64_t checked = ChangeWatch::kNever;
  };
  struct Folder {
    std::unordered_map<std::string, Length> files;
    bool large = false;
  };
  ChangeWatch* watch_;
  std::unordered_map<std::string, std::shared_ptr<Folder>> folders_;
  size_t total_ = 0;
  size_t lookups_ = 0;
};

}  // namespace vandrel::platform
