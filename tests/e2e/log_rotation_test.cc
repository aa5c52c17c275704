// The activity logs rotated by another program in the middle of a real
// run: between two records, and after the last record while the run ends
// (logrotate renames a log away, and makes no new one). The run is held
// still at that moment by its own console: standard output is a pipe with
// room for just so many status lines, and each status line follows the
// record of its request. The run must end as a complete run (no "File not
// found" in ERROR.LOG for a log it found gone), with every record whole in
// the old log or the new one, and the new one with its header.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every status line off a terminal: 79 characters and a line end.
constexpr int kStatusLine = 80;

size_t records_in(const Installation& bbs) {
  std::string log = bbs.read("HOME/VANDACT.LOG");
  size_t count = 0;
  for (size_t at = log.find(kRule); at != std::string::npos; at = log.find(kRule, at + 1)) ++count;
  return count;
}

// Runs the program in `bbs` with standard output a pipe that takes
// `lines` status lines, calls `at_stop` once the run is held at the next
// one with `records` records written, then reads on to the end; the exit
// status.
int run_held_by_its_console(const Installation& bbs, int lines, size_t records,
                            const std::function<void()>& at_stop) {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return -2;
  int capacity = fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  if (capacity <= 0) capacity = fcntl(pipe_ends[1], F_GETPIPE_SZ);
  // One write fills the pipe but for the room of `lines` lines.
  std::string filler(static_cast<size_t>(capacity - lines * kStatusLine), '.');
  if (write(pipe_ends[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) return -2;
  std::string program = vandrel_exe();
  pid_t pid = fork();
  if (pid == 0) {
    int none = open("/dev/null", O_RDWR);
    if (none < 0 || chdir(bbs.root().c_str()) != 0) _exit(126);
    dup2(none, 0);
    dup2(pipe_ends[1], 1);
    dup2(none, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  // The pipe is full once the run has written the lines it had room for,
  // and the run then answers on up to its next status line, which comes
  // right after the next record: with that record written, it is held.
  int held = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
    if (ioctl(pipe_ends[0], FIONREAD, &held) == 0 && held == capacity && records_in(bbs) == records) break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return -3;  // it ended without being held
    std::this_thread::sleep_for(1ms);
  }
  bool stopped = held == capacity && records_in(bbs) == records;
  if (stopped) at_stop();
  char buffer[4096];
  while (read(pipe_ends[0], buffer, sizeof buffer) > 0) {
  }
  close(pipe_ends[0]);
  return stopped ? wait_for_exit(pid) : -4;
}

std::string record(std::string_view call, std::string_view status) {
  return crlf({"MM-DD-YYYY HH:MM:SS  " + std::string(call) + "@Q9BBS.#RGN.ST.CTY HELLO ** " +
                   std::string(status) + " **",
               kRule});
}

TEST(LogRotationE2e, LogsRotatedDuringARealRunGiveNoAbortAndKeepEveryRecord) {
  if (std::getenv("VANDREL_TEST_EXE") != nullptr) GTEST_SKIP() << "needs the Linux build (fork, pipes)";
  const std::string header = crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >MM-DD-YYYY HH:MM:SS", ""});
  const std::string input_header = crlf({"SP Q5ZZZ < Q5ZZZ", "INPUT log >MM-DD-YYYY HH:MM:SS", ""});
  const std::string answered = record("Q1AAA", "Not recognized");
  struct Case {
    const char* when;
    int requests;
    int lines;  // status lines the console takes before the run is held
    std::string rotated;  // VANDACT.LOG.1 after the run
    std::string made;     // VANDACT.LOG after the run; empty: none
  } cases[] = {
      // The start line and the first request's line fit: held after the
      // second record.
      {"between the second and the third record", 3, 2, header + answered + answered, header + answered},
      // Every line but the end status line fits: held after the last record.
      {"after the last record", 2, 3, header + answered + answered, ""},
  };
  for (const Case& c : cases) {
    Installation bbs;
    bbs.write_setup(SetupFile{});
    std::string requests;
    for (int n = 0; n < c.requests; ++n) requests += request("Q1AAA", "hello");
    bbs.write("REQDIR.IN", requests);
    int status = run_held_by_its_console(bbs, c.lines, 2, [&] {
      fs::rename(bbs.root() / "HOME/VANDACT.LOG", bbs.root() / "HOME/VANDACT.LOG.1");
      fs::rename(bbs.root() / "HOME/INPUT.TXT", bbs.root() / "HOME/INPUT.TXT.1");
    });
    EXPECT_EQ(status, 0) << c.when;
    EXPECT_FALSE(bbs.exists("ERROR.LOG")) << c.when << ": " << bbs.read("ERROR.LOG");
    EXPECT_FALSE(bbs.exists("REQDIR.IN")) << c.when;
    EXPECT_EQ(mask_clock(bbs.read("HOME/VANDACT.LOG.1")), c.rotated) << c.when;
    EXPECT_EQ(mask_clock(bbs.read("HOME/VANDACT.LOG")), c.made) << c.when;
    EXPECT_EQ(bbs.exists("HOME/VANDACT.LOG"), !c.made.empty()) << c.when;
    EXPECT_EQ(mask_clock(bbs.read("HOME/INPUT.TXT.1")), input_header) << c.when;
    EXPECT_FALSE(bbs.exists("HOME/INPUT.TXT")) << c.when;
  }
}

}  // namespace
}  // namespace vandrel::testing
