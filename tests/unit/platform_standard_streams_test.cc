// The Linux half of the closed standard streams, in a child process so that
// the test's own streams stay as they are: each closed one is the null
// device afterwards, and the next file opened gets a descriptor above 2.

#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vandrel::platform {
namespace {

bool is_null_device(int fd) {
  struct stat got;
  struct stat null;
  return ::fstat(fd, &got) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(got.st_mode) &&
         got.st_rdev == null.st_rdev;
}

TEST(StandardStreams, EachClosedStreamIsTheNullDeviceAndNoFileTakesItsPlace) {
  for (const std::vector<int>& closed : std::vector<std::vector<int>>{{0}, {1}, {2}, {0, 1, 2}, {}}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd : closed) ::close(fd);
      open_closed_standard_streams();
      int code = 0;
      for (int fd : closed) {
        if (!is_null_device(fd)) code = 1;
      }
      int next = ::open("/dev/null", O_RDONLY);
      if (next <= 2) code = 2;
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << closed.size() << " closed, the first "
                                      << (closed.empty() ? -1 : closed.front());
  }
}

}  // namespace
}  // namespace vandrel::platform
