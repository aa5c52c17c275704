#pragma once
// The change watch of a Linux host (platform/cache_hooks.h), for the files
// and lengths the caches above the Env keep (platform/kept_files.h,
// platform/kept_lengths.h) and the paths found in another spelling
// (resolved_paths.h), so that an unchanged installation is answered without
// a system call per reading.
//
// A file is watched through inotify, on its own inode (writes, truncation,
// attribute and link-count changes, its deletion or renaming, another file
// renamed over it) and on every folder of its path (the folder renamed or
// deleted); a folder whose files' lengths are kept is watched whole. One
// thread waits for the events and counts them; a reader compares that count
// with the one it saw when it last looked at the file's state, which costs
// no system call while nothing happens. A change made by another process is
// seen once the thread has woken up to it, within moments of the change.
//
// Some files cannot be watched, and are then looked at by a stat at every
// reading as before: files whose path goes through a symbolic link (a link
// may be pointed elsewhere unseen), files on file systems where changes made
// by other machines raise no event (NFS, SMB, FUSE and any other not known
// to be local), and all files when the system has no inotify or has run out
// of watches. A mount over a folder of the path raises no event either; a
// sysop who mounts over an area while a run goes on is not served by this.
//
// The watch starts only once a run has looked at enough files' states to
// gain from it: ending it (closing the inotify instance) waits for the
// system to retire the watches, which takes up to some milliseconds, more
// than a run of a few messages spends on all its looks together.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/cache_hooks.h"

namespace vandrel::platform {

class InotifyWatch final : public ChangeWatch {
 public:
  explicit InotifyWatch(size_t looks_before_watching = kLooksBeforeWatching);
  ~InotifyWatch() override;
  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

  uint64_t generation() const override { return events_.load(std::memory_order_acquire); }
  /// The watch of a file whose stamp names its inode: see `covers` below.
  bool covers(const FileStamp& stamp) override {
    return covers(stamp.where, static_cast<dev_t>(stamp.volume), static_cast<ino_t>(stamp.identity));
  }

  /// Whether the file at `host_path`, whose state was just taken as the
  /// inode `inode` of `device`, was watched already before that, so that
  /// the count taken before the state tells of every change since. A file
  /// not watched yet is watched from now on when it can be (the answer is
  /// then false this once: its state was taken before the watch began).
  /// Each call counts as a look.
  bool covers(const std::string& host_path, dev_t device, ino_t inode);

  /// Whether the host folder `host_folder` (its path may end with a `/`)
  /// and every entry in it were watched already, as for `covers`: a change
  /// of any entry, of what an entry holds or of the folder's place is then
  /// counted. The file an entry that is a symbolic link points to is not
  /// watched. A folder not watched yet is watched from now on when it can be.
  bool covers_folder(const std::string& host_folder) override;

  /// Whether the names of the host folder `host_folder` were watched
  /// already, as for `covers`: an entry made, deleted or renamed in it, and
  /// the folder's own place, are then counted; what its files hold is not.
  /// Spellings found in a folder stand while its names stay the same. A
  /// folder not watched yet is watched from now on when it can be.
  bool covers_names(const std::string& host_folder);

  /// Counts a look at a file's state that a watch would have spared.
  void note_look() override { ++looks_; }

  /// Whether change notification works at all here (inotify and its
  /// thread could be started); starts it regardless of the looks counted.
  bool available() override;

 private:
  struct Watched {
    dev_t device = 0;
    ino_t inode = 0;
    bool watchable = false;
  };
  bool start();
  // Whether the watch works; forgets which paths are watched when the
  // system dropped a watch since the last look.
  bool watching();
  void wait_for_events();
  enum class Target { kFile, kWholeFolder, kFolderNames };
  bool add_watches(const std::string& host_path, Target target);
  bool watch_folder(const std::string& path);

  std::atomic<uint64_t> events_{0};
  // Raised by the thread when the system dropped a watch (its file was
  // deleted, its file system unmounted): every path is then watched anew.
  std::atomic<uint64_t> drops_{0};
  uint64_t drops_seen_ = 0;
  size_t looks_ = 0;
  size_t looks_before_watching_;
  std::unordered_map<std::string, Watched> files_;
  std::unordered_set<std::string> folders_;
  std::unordered_map<std::string, bool> whole_folders_;
  std::unordered_map<std::string, bool> named_folders_;
  int inotify_fd_ = -1;
  int stop_fd_ = -1;  // an event counter, raised to end the thread
  bool tried_ = false;
  std::thread thread_;
};

}  // namespace vandrel::platform
