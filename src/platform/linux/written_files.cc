#include "platform/linux/written_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/linux/errno_error.h"

namespace vandrel::platform {
namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Forces `path` to stable storage. A file deleted since it was written has
// nothing left to force; its folder is forced by the caller. The open does
// not wait: opening a named pipe for reading would wait for a writer.
void sync_path(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw errno_error(errno, path);
  }
  // Special files (a pipe, /dev/null) cannot be forced and need not be.
  int err = (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ? errno : 0;
  ::close(fd);
  if (err != 0) throw errno_error(err, path);
}

constexpr auto kEarlyWritingEvery = std::chrono::milliseconds(250);

// Asks the system to write the data of `path` now. Only regular files: the
// read end of a named pipe must not be opened by anyone but its reader.
// Failures are left to the final sync.
void write_data_now(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::close(fd);
}

}  // namespace

WrittenFiles::~WrittenFiles() { stop_writing_early(); }

void WrittenFiles::remember(const std::string& host_path) {
  std::lock_guard lock(mutex_);
  paths_.insert(host_path);
  if (early_writer_.joinable() || early_writing_over_) return;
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
    for (const std::string& path : paths) write_data_now(path);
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
  std::set<std::string> folders;
  for (const std::string& path : paths_) {
    sync_path(path, 0);
    folders.insert(folder_of(path));
  }
  for (const std::string& folder : folders) sync_path(folder, O_DIRECTORY);
}

}  // namespace vandrel::platform
