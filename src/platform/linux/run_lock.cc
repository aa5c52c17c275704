#include "platform/linux/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/os_error.h"
#include "platform/linux/stop_signals.h"

namespace vandrel::platform {
namespace {

class HostRunLock final : public RunLock {
 public:
  explicit HostRunLock(int fd) : fd_(fd) {}
  ~HostRunLock() override { ::close(fd_); }  // closing the descriptor lets go

 private:
  int fd_;
};

int open_lock_file(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  // flock needs no write access: a lock file that exists in a folder the run
  // may not write to is still locked.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    int reason = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) errno = reason;
  }
  if (fd < 0) throw errno_error(errno, path);
  return fd;
}

}  // namespace

std::unique_ptr<RunLock> lock_host_file(const std::string& host_path) {
  int fd = open_lock_file(host_path);
  auto lock = std::make_unique<HostRunLock>(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) throw errno_error(errno, host_path);
    std::string stop = caught_stop_signal();
    if (!stop.empty()) throw Error(kStoppedBySignal, stop);
  }
  return lock;
}

}  // namespace vandrel::platform
