// A run started with its standard input, output or error closed, as some
// cron setups and BBS launchers start it: the closed stream is the null
// device, so no file the run opens takes its place. Without that the
// console text landed in VANDREL.LCK, the first file a run opens, and an
// error report in whatever file came next.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program in `bbs` with descriptor `closed` closed and the other
// two standard streams on the null device; the exit status, -1 when a
// signal ended it.
int run_with_closed_stream(const Installation& bbs, int closed) {
  std::string program = vandrel_exe();
  pid_t pid = fork();
  if (pid == 0) {
    int none = open("/dev/null", O_RDWR);
    if (none < 0 || chdir(bbs.root().c_str()) != 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) dup2(none, fd);
    if (close_range(3, ~0u, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    }
    close(closed);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return wait_for_exit(pid);
}

// The files of the installation that hold any of the console's text: a
// status line ("SRV>:") or an error report ("vandrel: ").
std::vector<std::string> files_with_console_text(const Installation& bbs) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(bbs.root())) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), bbs.root()).string();
    std::string content = bbs.read(relative);
    if (content.find("SRV>:") != std::string::npos || content.find("vandrel: ") != std::string::npos)
      found.push_back(relative);
  }
  return found;
}

// Whether `program` is a script (`#!`), such as the one that starts the
// program under an emulator in a cross build: its shell and the emulator
// open files of their own before the program runs, which may take the
// closed descriptor first.
bool is_script(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  char start[2] = {};
  in.read(start, 2);
  return in && start[0] == '#' && start[1] == '!';
}

TEST(StandardStreams, ARunWithAClosedStreamWritesNoConsoleTextIntoItsFiles) {
  if (std::getenv("VANDREL_TEST_EXE") != nullptr) GTEST_SKIP() << "needs the Linux build (fork)";
  if (is_script(vandrel_exe())) GTEST_SKIP() << "the program is started through a script";
  const std::string requests = request("Q1AAA", "w") + request("Q2BBB", "hello");
  // The replies of a run with every stream open, to compare with.
  Installation reference;
  reference.write_setup(SetupFile{});
  reference.write("REQDIR.IN", requests);
  ASSERT_EQ(reference.run().exit_status, 0);
  const std::string replies = mask_clock(reference.read("REQDIR.OUT"));
  ASSERT_NE(replies, "");

  struct Case {
    int closed;
    bool home_missing;  // the logs cannot be made: an error report on standard error
    const char* what;
  } cases[] = {
      {0, false, "standard input closed"},
      {1, false, "standard output closed"},
      {2, false, "standard error closed"},
      {2, true, "standard error closed, an error report written"},
      {1, true, "standard output closed, an error report written"},
  };
  for (const Case& c : cases) {
    Installation bbs;
    SetupFile setup;
    if (c.home_missing) setup.vandhome_dir = "/nonexistent-vandrel-home/";
    bbs.write_setup(setup);
    bbs.write("REQDIR.IN", requests);
    int status = run_with_closed_stream(bbs, c.closed);
    EXPECT_EQ(files_with_console_text(bbs), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(bbs.read("VANDREL.LCK"), "") << c.what;
    if (c.home_missing) {
      EXPECT_NE(status, 0) << c.what << ": the error no handler catches";
      EXPECT_EQ(bbs.read("REQDIR.IN"), requests) << c.what;
    } else {
      EXPECT_EQ(status, 0) << c.what;
      EXPECT_EQ(mask_clock(bbs.read("REQDIR.OUT")), replies) << c.what;
      EXPECT_FALSE(bbs.exists("REQDIR.IN")) << c.what;
      EXPECT_NE(bbs.read("HOME/VANDACT.LOG").find("W ** OK **"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace vandrel::testing
