#pragma once
// The lengths of the files of one folder on Linux: the folder is found once
// (in any case, as every path is) and opened (a descriptor that only names
// it), and each file is looked at relative to it, so that a listing of many
// files does not walk the folder's whole path once per file, nor once per
// file spelled in another case than the listing's.

#include <memory>
#include <string>
#include <string_view>

#include "platform/cache_hooks.h"

namespace vandrel::platform {

/// Lengths as `env.file_length(folder + name)` gives them. A name is looked
/// for in the folder as spelled, then in its other spellings in byte order
/// (the first regular file wins, as the lookup of a whole path finds it). A
/// name that is no regular file of the folder in any spelling (a path, a
/// missing file) is handed to `env.file_length`, which finds it or raises.
class HostFolderLengths final : public EntryLengths {
 public:
  HostFolderLengths(Env& env, std::string_view folder) : env_(env), folder_(folder) {}
  HostFolderLengths(const HostFolderLengths&) = delete;
  HostFolderLengths& operator=(const HostFolderLengths&) = delete;
  ~HostFolderLengths() override;

  uint64_t file_length(std::string_view name) override;

  /// Whether the length given last was found in the folder (not by
  /// `env.file_length`), of an entry that is a regular file of that length
  /// and no symbolic link: one more look (an lstat).
  bool last_was_entry() override;

 private:
  bool entry_length(const std::string& entry, uint64_t& length);

  Env& env_;
  std::string folder_;
  std::string host_folder_;  // with a `/` at its end, or empty for the current one
  int fd_ = -1;
  bool opened_ = false;
  std::string path_;        // reused from name to name
  std::string entry_;       // likewise
  std::string found_path_;  // likewise; empty when env.file_length gave it
  uint64_t found_length_ = 0;
};

}  // namespace vandrel::platform
