#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace vandrel::platform {
namespace {

bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The null device, or, where there is none (a bare chroot), the root folder
// opened for reading: it takes the descriptor's place all the same, and
// every write to it fails, so nothing meant for the console lands anywhere.
int open_placeholder(int fd) {
  int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
  return opened;
}

}  // namespace

void open_closed_standard_streams() {
  // In order from 0: every lower descriptor is open by the time a stream is
  // looked at, so the open lands on the stream's own number; dup2 makes
  // sure of it. The descriptors stay open across exec, as streams do.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (!is_closed(fd)) continue;
    int opened = open_placeholder(fd);
    if (opened < 0 || opened == fd) continue;
    ::dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace vandrel::platform
