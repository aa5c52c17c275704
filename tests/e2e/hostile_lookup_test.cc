// Hostile call signs on the way to the callsign database: while callbookd
// serves a callbook, requests arrive from call signs of 10,000 characters,
// with NUL bytes, with escape sequences, in lower case. Every request is
// answered, the known sender is still named, and the companion is still
// serving afterwards.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `callbookd serve` in the background for the life of the object.
class Companion {
 public:
  // Starts the child with its socket folder set to `sockets`; `socket_` is the path `answers()`
  // later connects to. `argv` holds pointers into the strings of `args`, so `args` must stay alive
  // and unchanged until `execv`, which also needs the closing null pointer.
  Companion(const std::string& db, const fs::path& sockets) : socket_(sockets / "153.sock") {
    std::vector<std::string> args = {CALLBOOKD_EXE, "serve", "--db", db, "--dir", sockets.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    // The child's output goes to /dev/null to keep it out of the test's own. If `execv` fails,
    // `_exit` ends the child at once, so it never goes on to run the tests as a second copy.
    if (pid_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execv(CALLBOOKD_EXE, argv.data());
      _exit(127);
    }
  }
  // SIGKILL cannot be caught or ignored, so the wait that follows cannot hang; it reaps the child
  // and leaves no zombie.
  ~Companion() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // With WNOHANG, `waitpid` returns 0 only while the child has not ended.
  bool running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  // Whether it accepts a connection within five seconds.
  bool answers() const {
    // Retries because the child needs time after the fork before its socket exists. Each try takes
    // a new descriptor and closes it, connected or not.
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(5ms)) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Copying one byte less than the field holds keeps the last zero of `address{}` as
      // terminator.
      std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
      bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (connected) return true;
    }
    return false;
  }

 private:
  fs::path socket_;
  pid_t pid_ = -1;
};

TEST(HostileLookup, HostileCallSignsAreLookedUpAndAnswered) {
  if (std::getenv("VANDREL_TEST_EXE") != nullptr || !fs::exists(CALLBOOKD_EXE)) {
    GTEST_SKIP() << "needs the Linux build and callbookd";
  }
  Installation bbs;
  bbs.write_setup(SetupFile{});
  bbs.write("callbook.csv", crlf({"call,name", "Q1AAA,John Smith"}));
  std::string db = (bbs.root() / "callbook.db").string();
  ASSERT_EQ(bbs.run_program(CALLBOOKD_EXE, {"import", "--db", db, "callbook.csv"}).exit_status, 0);
  bbs.make_folder("samapi");
  Companion companion(db, bbs.root() / "samapi");
  // Waits until the socket accepts, so that the run below cannot start before the companion is
  // ready.
  ASSERT_TRUE(companion.answers());

  // The explicit length 8 keeps the three NUL bytes after the five letters; without it the string
  // would end at the first NUL.
  const std::vector<std::string> calls = {
      std::string(10000, 'Q'), std::string("Q1AAA\0\0\0", 8), "Q1AAA" + std::string(3000, '\0'),
      "Q1\x1b[2J\x1b]0;x\aAAA", std::string(500, '%'), "q1aaa", "Q1AAA"};
  std::string requests;
  for (const std::string& call : calls) requests += request(call, "hello");
  bbs.write("REQDIR.IN", requests);
  // SAMAPI_DIR names the same folder the companion got as `--dir`.
  RunResult r = bbs.run({}, {{"SAMAPI_DIR", (bbs.root() / "samapi").string()}});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");

  std::string replies = bbs.read("REQDIR.OUT");
  // The full 10,000 characters must come back, so a shortened call sign fails here.
  EXPECT_NE(replies.find("SP " + std::string(10000, 'Q') + "@Q9BBS.#RGN.ST.CTY < REQDIR"), std::string::npos);
  EXPECT_NE(replies.find("SP " + std::string(500, '%') + "@Q9BBS"), std::string::npos);
  size_t answered = 0;
  for (size_t at = replies.find("Not recognized > HELLO\r\n"); at != std::string::npos;
       at = replies.find("Not recognized > HELLO\r\n", at + 1)) {
    ++answered;
  }
  // Each of the seven messages has the subject HELLO, so seven matches are expected.
  EXPECT_EQ(answered, calls.size());
  EXPECT_NE(replies.find("SP Q1AAA@Q9BBS.#RGN.ST.CTY < REQDIR\r\nNot recognized > HELLO\r\n"
                         "Sorry, John Smith"),
            std::string::npos)
      << "the known sender, in lower case too, is named";
  EXPECT_TRUE(companion.running()) << "the companion survived the lookups";
  EXPECT_TRUE(companion.answers());
}

}  // namespace
}  // namespace vandrel::testing
