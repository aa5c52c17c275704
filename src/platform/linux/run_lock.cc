#include "platform/linux/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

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

// How far apart the tries for a held lock are at most.
constexpr std::chrono::milliseconds kLongestPause(50);

// Sleeps for `time`, or less when a signal comes (nanosleep is not resumed
// after a handler), so that a stop signal ends the wait at once.
void pause_for(std::chrono::steady_clock::duration time) {
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(time).count();
  struct timespec span {};
  span.tv_sec = static_cast<time_t>(nanos / 1000000000);
  span.tv_nsec = static_cast<long>(nanos % 1000000000);
  ::nanosleep(&span, nullptr);
}

}  // namespace

std::unique_ptr<RunLock> lock_host_file(const std::string& host_path,
                                       std::chrono::milliseconds longest_wait) {
  using std::chrono::steady_clock;
  int fd = open_lock_file(host_path);
  auto lock = std::make_unique<HostRunLock>(fd);
  // A blocking flock could not end at a deadline, so the wait is made of
  // tries, close together at first (a run that is about to end lets go
  // within milliseconds) and no further apart than kLongestPause later.
  const steady_clock::time_point deadline = steady_clock::now() + longest_wait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno != EWOULDBLOCK && errno != EINTR) throw errno_error(errno, host_path);
    std::string stop = caught_stop_signal();
    if (!stop.empty()) throw Error(kStoppedBySignal, stop);
    steady_clock::time_point now = steady_clock::now();
    if (now >= deadline) return nullptr;
    pause_for(std::min<steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace vandrel::platform
