#pragma once
// Small files that every reply reads (VANDPART.CFG, the trailer files, the
// sysop's information text, the INDEX files of small areas), kept in memory
// while they stay unchanged, so that an edit made while a run goes on is seen
// by the replies that follow. Where the system tells of changes
// (change_watch.h), a kept file is served without a system call while no
// event came; elsewhere each reading looks at the file's state (one stat in
// place of an open, a read and a close).
//
// A file is kept only when it had settled before it was read: changed this
// recently, it might change again within the same tick of its clock and keep
// the state it had. The state compared is the device, inode, size and the
// modification and change times; the change time moves with every write and
// cannot be set back.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/linux/change_watch.h"

namespace vandrel::platform {

/// How long before its reading a file must have last changed to be kept:
/// more than the coarsest tick of a file system's times (FAT's 2 seconds).
inline constexpr std::chrono::nanoseconds kKeptFileSettleTime = std::chrono::seconds(3);
/// The largest file kept, and the most kept in all: a new file that would
/// pass the total makes room by forgetting every file kept until then.
inline constexpr size_t kLargestKeptFile = 64 * 1024;
inline constexpr size_t kKeptFilesTotal = 1024 * 1024;

class KeptFiles {
 public:
  /// The file at `spelled_path` for reading, from memory when it is kept and
  /// unchanged, otherwise read afresh (and kept when it qualifies); a path
  /// found in another spelling before (resolved_paths.h) is read in that
  /// spelling, with the paths found kept under this watch. Null when
  /// the path names no regular file small enough to keep: the caller then
  /// opens it the ordinary way, with the ordinary errors. Raises as an open
  /// does when the file is there but cannot be read.
  std::unique_ptr<InputFile> open(const std::string& spelled_path);

  /// Forgets the file at `host_path`, which this process is about to write.
  void forget(const std::string& host_path);

  /// How many times a file was read from the disk rather than from memory.
  size_t readings() const { return readings_; }
  /// How many times a file's state was looked at.
  size_t state_checks() const { return state_checks_; }
  /// Whether kept files are watched for changes (see change_watch.h).
  bool watching() { return watch_ && watch_->available(); }
  /// The watch, for other things kept while unchanged; null without one.
  ChangeWatch* watch() { return watch_.get(); }

  /// Files are watched for changes once `watch_after` looks at their
  /// states were made (see change_watch.h); with none, never, and every
  /// reading looks at the file's state.
  explicit KeptFiles(std::chrono::nanoseconds settle_time = kKeptFileSettleTime,
                     std::optional<size_t> watch_after = ChangeWatch::kLooksBeforeWatching);
  ~KeptFiles();
  KeptFiles(const KeptFiles&) = delete;
  KeptFiles& operator=(const KeptFiles&) = delete;

 private:
  struct Table;
  std::unique_ptr<Table> table_;
  std::unique_ptr<ChangeWatch> watch_;
  long long settle_ns_;
  size_t readings_ = 0;
  size_t state_checks_ = 0;
};

}  // namespace vandrel::platform
