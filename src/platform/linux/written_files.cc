#include "platform/linux/written_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <system_error>
#include <vector>

#include "platform/linux/os_error.h"

namespace vandrel::platform {
namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_denied(int err) { return err == EACCES || err == EPERM; }

// A descriptor of the regular file `path` through which it can be forced:
// opened for reading, or, for a file that may be written but not read, for
// writing, which is all that forcing it needs. -1 with errno set when there
// is none; errno 0 when `path` is no longer a regular file (deleted since it
// was written, or a named pipe or device, which cannot be forced and need
// not be). The opens do not wait: opening a named pipe would wait for its
// other end, and opening a file for writing may wait for another program's
// lease on it.
int open_to_force(const std::string& path) {
  struct stat status;
  bool there = ::stat(path.c_str(), &status) == 0;
  if (!there || !S_ISREG(status.st_mode)) {
    if (there || errno == ENOENT) errno = 0;
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && is_denied(errno)) fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) errno = 0;
  return fd;
}

// Forces the file behind `fd` (or with `whole_file_system` the whole file
// system it is on), closes it, and raises the error of a failure.
void force_and_close(int fd, const std::string& path, bool whole_file_system = false) {
  int result = whole_file_system ? ::syncfs(fd) : ::fsync(fd);
  int err = (result != 0 && errno != EINVAL && errno != EROFS) ? errno : 0;
  ::close(fd);
  if (err != 0) throw errno_error(err, path);
}

// Forces `path` to stable storage. A file deleted since it was written has
// nothing left to force; its folder is forced by the caller.
void sync_file(const std::string& path) {
  int fd = open_to_force(path);
  if (fd < 0) {
    if (errno == 0) return;
    throw errno_error(errno, path);
  }
  force_and_close(fd, path);
}

// Forces the entries of `folder` (the creations and deletions of `files`,
// the files written in it) to stable storage. A folder that may be written
// and searched but not read (mode 0333) cannot be opened to be forced: the
// file system it is on is forced instead, through one of its files, or,
// when none of them is left, with every other.
void sync_folder(const std::string& folder, const std::vector<std::string>& files) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    force_and_close(fd, folder);
    return;
  }
  if (errno == ENOENT) return;
  if (!is_denied(errno)) throw errno_error(errno, folder);
  for (const std::string& file : files) {
    fd = open_to_force(file);
    if (fd >= 0) {
      force_and_close(fd, folder, /*whole_file_system=*/true);
      return;
    }
  }
  ::sync();
}

constexpr auto kEarlyWritingEvery = std::chrono::milliseconds(250);

// Below this limit of open files there is no early writing: its brief opens
// would take descriptors that the run needs at that moment (a search opens
// as many INDEX files ahead as it can, a listing needs one for its folder),
// and the final sync does the work alone.
constexpr rlim_t kFewestFilesForEarlyWriting = 64;

bool files_to_spare() {
  struct rlimit limit;
  return ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kFewestFilesForEarlyWriting;
}

}  // namespace

// Asks the system to start writing what `path` gained since the last pass
// (`started`: the file and how far its writing was started), without waiting
// for it and without a commit of the file system's journal: the final sync
// then finds the data written or under way, and forces the rest. A file
// rewritten in place or cut is left to it. Only regular files: the read end
// of a named pipe must not be opened by anyone but its reader. Failures are
// left to the final sync.
void WrittenFiles::write_data_now(const std::string& path, Started& started) {
  int fd = open_to_force(path);
  if (fd < 0) return;
  struct stat status;
  if (::fstat(fd, &status) == 0) {
    if (status.st_ino != started.inode || status.st_dev != started.device || status.st_size < started.length) {
      started = {status.st_dev, status.st_ino, 0};
    }
    if (status.st_size > started.length) {
      ::sync_file_range(fd, started.length, status.st_size - started.length, SYNC_FILE_RANGE_WRITE);
      started.length = status.st_size;
    }
  }
  ::close(fd);
}

WrittenFiles::~WrittenFiles() { stop_writing_early(); }

void WrittenFiles::remember(const std::string& host_path, bool early) {
  std::lock_guard lock(mutex_);
  if (!early) {
    late_paths_.insert(host_path);
    return;
  }
  // A run opens the same few files for every message: one of those noted
  // lately is found by its length and bytes, without a walk of the set.
  // (The slots not yet used hold empty text, which names no file.)
  if (!host_path.empty() && std::find(recent_.begin(), recent_.end(), host_path) != recent_.end()) return;
  recent_[next_recent_++ % recent_.size()] = host_path;
  paths_.insert(host_path);
  if (early_writer_.joinable() || early_writing_over_) return;
  if (!files_to_spare()) {
    early_writing_over_ = true;
    return;
  }
  try {
    early_writer_ = std::thread([this] { write_early(); });
  } catch (const std::system_error&) {
    early_writing_over_ = true;  // no thread: the final sync does it all
  }
}

void WrittenFiles::write_early() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kEarlyWritingEvery, [this] { return early_writing_over_; })) {
    std::set<std::string> paths = paths_;
    lock.unlock();
    for (const std::string& path : paths) write_data_now(path, started_[path]);
    lock.lock();
  }
}

void WrittenFiles::stop_writing_early() {
  {
    std::lock_guard lock(mutex_);
    early_writing_over_ = true;
  }
  wake_.notify_all();
  if (early_writer_.joinable()) early_writer_.join();
}

void WrittenFiles::sync_all() {
  stop_writing_early();
  std::map<std::string, std::vector<std::string>> folders;
  for (const std::string& path : paths_) {
    sync_file(path);
    folders[folder_of(path)].push_back(path);
  }
  // The run journal last: once it is on stable storage the replies it
  // counts are too.
  for (const std::string& path : late_paths_) {
    if (paths_.count(path)) continue;
    sync_file(path);
    folders[folder_of(path)].push_back(path);
  }
  for (const auto& [folder, files] : folders) sync_folder(folder, files);
}

}  // namespace vandrel::platform
