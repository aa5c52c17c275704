#pragma once
// Small files that every reply reads (VANDPART.CFG, the trailer files, the
// sysop's information text, the INDEX files of small areas), kept in memory
// while they stay unchanged, so that an edit made while a run goes on is seen
// by the replies that follow. Where the host tells of changes (its
// `ChangeWatch`), a kept file is served without a system call while no event
// came; elsewhere each reading looks at the file's stamp (one look in place
// of an open, a read and a close).
//
// A file is kept only when it had settled before it was read: changed this
// recently, it might change again within the same tick of its clock and keep
// the stamp it had. The stamp compared is the file's identity, size and its
// modification and change times (see `FileStamp`); where the host has a
// change time, it moves with every write and cannot be set back.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cache_hooks.h"
#include "platform/env.h"
#include "platform/kept_names.h"

namespace vandrel::platform {

/// How long before its reading a file must have last changed to be kept:
/// more than the coarsest tick of a file system's times (FAT's 2 seconds).
inline constexpr std::chrono::nanoseconds kKeptFileSettleTime = std::chrono::seconds(3);
/// The largest file kept, and the most kept in all: a new file that would
/// pass the total makes room by forgetting every file kept until then.
inline constexpr size_t kLargestKeptFile = 64 * 1024;
inline constexpr size_t kKeptFilesTotal = 1024 * 1024;

/// The key of a kept name: its letters upper-cased, so that a file is
/// forgotten under whichever spelling of its name it is written by.
std::string folded_name(std::string_view name);

class KeptFiles {
 public:
  /// Over the host's `hooks`, which must outlive it.
  explicit KeptFiles(CacheHooks& hooks, std::chrono::nanoseconds settle_time = kKeptFileSettleTime);

  /// The file at `path` for reading, from memory when it is kept and
  /// unchanged, otherwise read afresh (and kept when it qualifies). Null
  /// when the path names no regular file small enough to keep (as the host
  /// finds it without a search): the caller then opens it the ordinary
  /// way, with the ordinary errors. Raises as an open does when the file is
  /// there but cannot be read.
  std::unique_ptr<InputFile> open(std::string_view path);

  /// Forgets the file at `path`, which this process is about to write.
  void forget(std::string_view path);
  /// The same for a path whose name was found already (`names()`), so
  /// that a caller that forgets it in several tables finds the name once.
  /// A path of which nothing is kept costs a comparison.
  void forget(KeptName& name);
  bool empty() const;
  /// Whether the file of `name` is kept, in the spelling of the name, and
  /// was found unchanged while the watch's count stood at `generation`
  /// (not ChangeWatch::kNever): while the count stays there, the same
  /// regular file is at its place.
  bool unchanged_since(KeptName& name, uint64_t generation);
  /// Notes that the host found the file kept for `name` by its name
  /// (`Env::file_exists`) after the watch's count stood at `generation`,
  /// where the file is `unchanged_since` then; and whether it was noted so
  /// at `generation`. What is noted goes with the file kept.
  void note_found(KeptName& name, uint64_t generation);
  bool found_since(KeptName& name, uint64_t generation);

  /// The names of the paths asked for, which the other tables of the
  /// caches share.
  KeptNames& names() { return names_; }

  /// How many times a file was read from the disk rather than from memory.
  size_t readings() const { return readings_; }
  /// How many times a file's stamp was looked at.
  size_t state_checks() const { return state_checks_; }
  /// Whether kept files are watched for changes.
  bool watching() { return hooks_.watch() != nullptr && hooks_.watch()->available(); }

  ~KeptFiles();
  KeptFiles(const KeptFiles&) = delete;
  KeptFiles& operator=(const KeptFiles&) = delete;

 private:
  struct Table;
  // The file kept for `name`, found in the table when the name does not
  // know it yet.
  KeptFileSlot* slot_of(KeptName& name);

  CacheHooks& hooks_;
  KeptNames names_;
  std::unique_ptr<Table> table_;
  long long settle_ns_;
  size_t readings_ = 0;
  size_t state_checks_ = 0;
};

}  // namespace vandrel::platform
