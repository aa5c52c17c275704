// The bounded wait for the run lock, with the real executable: a run that
// another run keeps waiting (here one stopped with SIGSTOP, as Ctrl-Z
// stops it) gives up after VANDREL_LOCK_WAIT seconds, quietly, with one
// line on standard error and status 75, and touches nothing: the request
// file stays for the next run, which answers it once the first run goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool lock_is_held(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Stops `pid` with SIGSTOP at a moment when it holds the run lock; false
// when it ended first.
bool stop_while_holding_the_lock(pid_t pid, const fs::path& lock_file) {
  for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
    if (::kill(pid, SIGSTOP) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return false;
    if (lock_is_held(lock_file)) return true;
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(200us);
  }
  return false;
}

std::string many_requests(int count) {
  std::string text;
  for (int n = 0; n < count; ++n) text += request("Q" + std::to_string(1000 + n), n % 2 ? "w" : "hello");
  return text;
}

TEST(LockWaitE2e, ARunWaitingForAStoppedRunGivesUpAtItsBoundAndKeepsTheRequests) {
  if (std::getenv("VANDREL_TEST_EXE") != nullptr) GTEST_SKIP() << "needs the Linux build (signals, fork)";
  Installation bbs;
  bbs.write_setup(SetupFile{});
  const std::string requests = many_requests(3000);
  bbs.write("REQDIR.IN", requests);
  pid_t first = bbs.start();
  ASSERT_TRUE(stop_while_holding_the_lock(first, bbs.root() / "VANDREL.LCK"))
      << "the run ended before it could be stopped";

  const std::string replies_before = bbs.read("REQDIR.OUT");
  const std::string log_before = bbs.read("HOME/VANDACT.LOG");
  for (const char* wait : {"0.3", "0"}) {
    RunResult second = bbs.run({}, {{"VANDREL_LOCK_WAIT", wait}});
    EXPECT_EQ(second.exit_status, 75) << wait;
    EXPECT_EQ(second.err, "vandrel: another run still holds VANDREL.LCK after a wait of " +
                              std::string(wait) + " s: this run ends, REQDIR.IN kept for the next run\n");
    EXPECT_EQ(second.out, "") << "a quiet end";
    EXPECT_EQ(bbs.read("REQDIR.IN"), requests) << wait;
    EXPECT_EQ(bbs.read("REQDIR.OUT"), replies_before) << wait;
    EXPECT_EQ(bbs.read("HOME/VANDACT.LOG"), log_before) << wait;
    EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
  }

  ::kill(first, SIGCONT);
  EXPECT_EQ(wait_for_exit(first), 0);
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
  std::string log = bbs.read("HOME/VANDACT.LOG");
  size_t records = 0;
  for (size_t at = log.find(kRule); at != std::string::npos; at = log.find(kRule, at + 1)) ++records;
  EXPECT_EQ(records, 3000u) << "every request answered once, by the first run";
}

}  // namespace
}  // namespace vandrel::testing
