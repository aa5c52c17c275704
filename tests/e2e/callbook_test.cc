// The name lookup from end to end: callbookd imports a CSV file and serves it
// on a socket in a temporary folder, and the real vandrel (or callbookd's own
// query, which makes the lookup through the same client) asks it for names.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How many times longer than natively the programs may take: a cross build
// runs them under an emulator (qemu-user), several times slower, and says so
// in VANDREL_TEST_PATIENCE.
int patience() {
  const char* value = std::getenv("VANDREL_TEST_PATIENCE");
  int times = value ? std::atoi(value) : 1;
  return times > 1 ? times : 1;
}

const std::string kHome = "Q9BBS.#RGN.ST.CTY";

// A callbookd serving in the background for one test; stopped (and reaped)
// at the end of the test at the latest.
class Server {
 public:
  Server(const std::vector<std::string>& args, const fs::path& log, const fs::path& cwd = {}) {
    std::vector<std::string> argv_text = {CALLBOOKD_EXE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // A group of its own: a server stopped by a test must stay stopped,
      // and the kernel continues the stopped members of a process group
      // that becomes orphaned (as the test runner's may, when another test
      // ends).
      setpgid(0, 0);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(out, 2);
      execv(CALLBOOKD_EXE, argv.data());
      _exit(127);
    }
  }
  ~Server() {
    if (pid_ > 0 && !reaped_) stop(SIGKILL);
  }

  /// Sends `signal` and waits for the end; the exit status, or -1 when the
  /// signal ended the process.
  int stop(int signal) {
    if (pid_ > 0 && !reaped_) kill(pid_, signal);
    return wait();
  }
  /// Waits for the end, at most twenty seconds (times the patience).
  int wait() {
    auto deadline = std::chrono::steady_clock::now() + 20s * patience();
    while (running()) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
    pid_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  bool running() const {
    if (pid_ <= 0 || reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
    reaped_ = true;
    return false;
  }
  int signal(int number) const { return pid_ > 0 && !reaped_ ? kill(pid_, number) : -1; }

 private:
  pid_t pid_ = -1;
  mutable int status_ = 0;
  mutable bool reaped_ = false;
};

int connect_to(const fs::path& socket_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

// Whether a server accepts connections on the socket within five seconds.
bool answers_soon(const fs::path& socket_path) {
  auto deadline = std::chrono::steady_clock::now() + 5s * patience();
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = connect_to(socket_path);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class Callbook : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs.write("callbook.csv",
              crlf({"call,name", "q1aaa,\"John Smith\"", "Q2BBB,X", "Q3CCC,\"SMITH, ANNE\""}));
    RunResult imported = bbs.run_program(CALLBOOKD_EXE, {"import", "--db", db(), "callbook.csv"});
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
    fs::create_directory(sockets());
  }

  std::string db() const { return (bbs.root() / "callbook.db").string(); }
  fs::path sockets() const { return bbs.root() / "samapi"; }
  fs::path log() const { return bbs.root() / "callbookd.log"; }

  std::unique_ptr<Server> serve(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"serve", "--db", db(), "--dir", sockets().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<Server>(args, log());
  }

  // Two areas whose catalogue rows count 50 and 1 characters, with a part
  // size of 100: a part counter that starts at 50 (a name of ten characters
  // plus 40) reaches 100 with the first row and breaks before the second,
  // one that starts at 0 never breaks, and one that starts at 51 would break
  // before the first.
  void write_catalogue_setup() {
    SetupFile setup;
    setup.default_part_size = "100";
    setup.directory_lines = {"~ AREA1 ~ areas/a1/ ~ " + std::string(40, 'a'), "~ AREA2 ~ areas/a2/ ~ "};
    bbs.write_setup(setup);
  }

  // Another build of the program under test (the Windows one, run by wine)
  // reaches its callbook over a named pipe, not this server's socket.
  static bool vandrel_uses_this_socket() { return std::getenv("VANDREL_TEST_EXE") == nullptr; }

  RunResult run_vandrel(std::map<std::string, std::string> env = {}) {
    env.emplace("SAMAPI_DIR", sockets().string());
    return bbs.run({}, env);
  }

  Installation bbs;
};

TEST_F(Callbook, KnownSendersAreGreetedByName) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  write_catalogue_setup();
  bbs.write("REQDIR.IN", request("q1aaa", "w") + request("Q9ZZZ", "w") + request("q2bbb", "w") +
                             request("Q3CCC", "nonsense") + request("q1aaa", "w nosuch"));
  RunResult run = run_vandrel();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::string out = bbs.read("REQDIR.OUT");

  // Known call sign, asked in lower case: upper-cased in the address, greeted,
  // and the part counter starts at 10 + 40.
  EXPECT_NE(out.find(crlf({"SP Q1AAA@" + kHome + " < REQDIR", "Accepted > W",
                           "Hello, John Smith here is the information you requested", ""})),
            std::string::npos)
      << out;
  EXPECT_EQ(occurrences(out, "Hello, John Smith here is the information you requested"), 1u);
  std::string first = out.substr(0, out.find("SP Q9ZZZ"));
  EXPECT_EQ(occurrences(first, "Continued in Vandpart # 2"), 1u) << first;
  size_t break_at = first.find("Continued in Vandpart # 2");
  EXPECT_LT(first.find("AREA1"), break_at);
  EXPECT_GT(first.find("AREA2"), break_at) << "the break comes before the second row";
  std::string unknown = out.substr(first.size(), out.find("SP Q2BBB") - first.size());
  EXPECT_EQ(occurrences(unknown, "Continued in Vandpart"), 0u) << unknown;

  // Unknown call sign: no name, no greeting; a one-character name neither.
  EXPECT_NE(unknown.find(crlf({"SP Q9ZZZ@" + kHome + " < REQDIR", "Accepted > W"}) +
                             "Databases available from"),
            std::string::npos)
      << unknown;
  EXPECT_NE(out.find("SP Q2BBB@" + kHome), std::string::npos) << "present: upper-cased";
  EXPECT_EQ(occurrences(out, "Hello, X "), 0u);
  EXPECT_EQ(occurrences(out, "Hello,"), 1u);
  EXPECT_EQ(occurrences(out, "Sorry, John Smith\r\n"), 1u) << "the apology of the invalid area";
  // The name is cleaned by the lookup: "SMITH, ANNE" becomes "Smith, Anne".
  EXPECT_EQ(occurrences(out, "Smith, Anne"), 1u) << out;

  EXPECT_EQ(server->stop(SIGTERM), 0);
}

TEST_F(Callbook, WithoutAServerTheCallSignStaysAsWritten) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  write_catalogue_setup();
  bbs.write("REQDIR.IN", request("q1aaa", "w"));
  RunResult run = run_vandrel();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::string out = bbs.read("REQDIR.OUT");
  EXPECT_NE(out.find("SP q1aaa@" + kHome + " < REQDIR"), std::string::npos) << out;
  EXPECT_EQ(occurrences(out, "Hello,"), 0u);
  EXPECT_EQ(occurrences(out, "Continued in Vandpart"), 0u);
}

TEST_F(Callbook, SamapiChoosesTheSocket) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  auto server = serve({"--mux", "12"});
  ASSERT_TRUE(answers_soon(sockets() / "12.sock")) << file_text(log());
  write_catalogue_setup();
  struct Case {
    const char* samapi;  // nullptr: not set
    bool greeted;
  };
  const Case cases[] = {{"12", true}, {"&H0C", true}, {"12.4", true}, {nullptr, false}, {"13", false}};
  for (const Case& c : cases) {
    bbs.write("REQDIR.IN", request("Q1AAA", "w"));
    std::map<std::string, std::string> env;
    if (c.samapi) env["SAMAPI"] = c.samapi;
    RunResult run = run_vandrel(env);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string out = bbs.read("REQDIR.OUT");
    EXPECT_EQ(occurrences(out, "Hello, John Smith"), c.greeted ? 1u : 0u)
        << "SAMAPI=" << (c.samapi ? c.samapi : "(unset)");
    fs::remove(bbs.root() / "REQDIR.OUT");
  }
}

TEST_F(Callbook, QueryMakesTheLookupThroughTheSocket) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock"));
  RunResult query = bbs.run_program(
      CALLBOOKD_EXE, {"query", "--dir", sockets().string(), "q1aaa", "Q9ZZZ", "Q2BBB"});
  EXPECT_EQ(query.exit_status, 0) << query.err;
  EXPECT_EQ(query.out, "Q1AAA: John Smith\nQ9ZZZ: (no name)\nQ2BBB: X\n");
  server->stop(SIGTERM);

  RunResult absent = bbs.run_program(CALLBOOKD_EXE, {"query", "--dir", sockets().string(), "Q1AAA"});
  EXPECT_EQ(absent.exit_status, 1);
  EXPECT_NE(absent.err.find("no callbook program answers"), std::string::npos) << absent.err;
}

TEST_F(Callbook, ConcurrentClientsAreAllAnswered) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock"));
  // A client that connects and never says a word must not hold up the rest.
  int silent = connect_to(sockets() / "153.sock");
  ASSERT_GE(silent, 0);
  // And one that sends half a request and waits.
  int halfway = connect_to(sockets() / "153.sock");
  ASSERT_GE(halfway, 0);
  ASSERT_EQ(send(halfway, "SAM1\x00\x99", 6, MSG_NOSIGNAL), 6);

  constexpr int kClients = 8;
  std::vector<pid_t> clients;
  for (int i = 0; i < kClients; ++i) {
    fs::path out = bbs.root() / ("query" + std::to_string(i) + ".txt");
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      std::string dir = sockets().string();
      execl(CALLBOOKD_EXE, CALLBOOKD_EXE, "query", "--dir", dir.c_str(), "--repeat", "200",
            "Q1AAA", "Q3CCC", static_cast<char*>(nullptr));
      _exit(127);
    }
    clients.push_back(pid);
  }
  for (int i = 0; i < kClients; ++i) {
    int status = 0;
    waitpid(clients[i], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client " << i;
    std::string out = file_text(bbs.root() / ("query" + std::to_string(i) + ".txt"));
    EXPECT_EQ(occurrences(out, "Q1AAA: John Smith\n"), 1u) << out;
    EXPECT_EQ(occurrences(out, "Q3CCC: Smith, Anne\n"), 1u) << out;
  }
  close(silent);
  close(halfway);
  EXPECT_TRUE(server->running());
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

// The bytes on the socket are the documented framing, and one connection
// may carry several calls in a row.
TEST_F(Callbook, OneConnectionCarriesSeveralCallsInTheDocumentedFraming) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock"));
  auto u32 = [](uint32_t n) {
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                       static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
  };
  std::string presence = std::string("SAM1\x00\x99", 6) + u32(0) + u32(0);
  std::string record = std::string("\x04\0\0\0\0?Q1AAA", 11) + std::string(500, ' ') + '\0';
  std::string lookup = std::string("SAM1\x01\x99", 6) + u32(record.size()) + record + u32(600) +
                       std::string(600, ' ');
  int fd = connect_to(sockets() / "153.sock");
  ASSERT_GE(fd, 0);
  std::string both = presence + lookup;
  ASSERT_EQ(send(fd, both.data(), both.size(), MSG_NOSIGNAL), static_cast<ssize_t>(both.size()));

  std::string expected_reply(600, ' ');
  expected_reply.replace(0, 5, "Q1AAA");
  expected_reply.replace(70, 11, std::string("John Smith\0", 11));
  std::string expected = std::string("SAM1\x01\x99", 6) + u32(0) +
                         std::string("SAM1\x01\x99", 6) + u32(600) + expected_reply;
  std::string got;
  char chunk[1024];
  while (got.size() < expected.size()) {
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    got.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  EXPECT_EQ(got, expected);
}

TEST_F(Callbook, AStopSignalEndsTheServerAndRemovesItsSocket) {
  for (int signal : {SIGTERM, SIGINT}) {
    auto server = serve();
    ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
    int idle = connect_to(sockets() / "153.sock");  // an open connection does not hold the stop
    EXPECT_EQ(server->stop(signal), 0) << strsignal(signal);
    EXPECT_FALSE(fs::exists(fs::symlink_status(sockets() / "153.sock"))) << strsignal(signal);
    close(idle);
  }
}

TEST_F(Callbook, ASecondServerIsRefusedAndAStaleSocketReplaced) {
  auto first = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock"));
  auto second = serve();
  EXPECT_NE(second->wait(), 0) << "two servers on one socket";
  EXPECT_NE(file_text(log()).find("another callbookd is serving"), std::string::npos)
      << file_text(log());
  EXPECT_TRUE(answers_soon(sockets() / "153.sock")) << "the refused start took the socket away";

  // A server that dies without cleaning up leaves its socket file behind.
  EXPECT_EQ(first->stop(SIGKILL), -1);
  ASSERT_TRUE(fs::exists(fs::symlink_status(sockets() / "153.sock")));
  auto third = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  RunResult query = bbs.run_program(CALLBOOKD_EXE, {"query", "--dir", sockets().string(), "Q1AAA"});
  EXPECT_EQ(query.out, "Q1AAA: John Smith\n");
  EXPECT_EQ(third->stop(SIGTERM), 0);
}

TEST_F(Callbook, AFileInTheSocketsPlaceIsNeverTouched) {
  bbs.write("samapi/153.sock", "not a socket");
  auto server = serve();
  EXPECT_NE(server->wait(), 0);
  EXPECT_EQ(bbs.read("samapi/153.sock"), "not a socket");
}

TEST_F(Callbook, ServingAMissingDatabaseFails) {
  RunResult run = bbs.run_program(
      CALLBOOKD_EXE, {"serve", "--db", (bbs.root() / "missing.db").string(), "--dir", sockets().string()});
  EXPECT_NE(run.exit_status, 0);
  EXPECT_NE(run.err.find("missing.db"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(bbs.root() / "missing.db"));
}

// --- daily operation: a stalled companion, busy sockets, refreshes ---

using Clock = std::chrono::steady_clock;

std::string query_out(const Installation& bbs, const fs::path& sockets, const std::string& call) {
  return bbs.run_program(CALLBOOKD_EXE, {"query", "--dir", sockets.string(), call}).out;
}

// Whether `query` gives `expected` within `limit`.
bool query_comes_to(const Installation& bbs, const fs::path& sockets, const std::string& call,
                    const std::string& expected, std::chrono::seconds limit) {
  for (auto deadline = Clock::now() + limit; Clock::now() < deadline;
       std::this_thread::sleep_for(50ms)) {
    if (query_out(bbs, sockets, call) == expected) return true;
  }
  return false;
}

TEST_F(Callbook, AStoppedCompanionCostsOneTimeoutARun) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  write_catalogue_setup();
  // More requests for a slower (emulated) program, so that a timeout a
  // request would still stand out.
  const size_t count = 12 * static_cast<size_t>(patience());
  std::string requests;
  for (size_t i = 0; i < count; ++i) requests += request("Q1AAA", "w");
  bbs.write("REQDIR.IN", requests);
  ASSERT_EQ(server->signal(SIGSTOP), 0);
  auto start = Clock::now();
  RunResult run = run_vandrel();
  auto took = Clock::now() - start;
  server->signal(SIGCONT);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::string out = bbs.read("REQDIR.OUT");
  EXPECT_EQ(occurrences(out, "Accepted > W"), count) << "every request is answered";
  EXPECT_EQ(occurrences(out, "Hello,"), 0u);
  // One timeout of two seconds for the run, not one a request (24 s and more).
  EXPECT_LT(took, 2s + 4s * patience());
  // The companion is there but silent: the run says so, for every request.
  EXPECT_TRUE(bbs.read("ERROR.LOG").starts_with(
      "*** Vandrel *** Callbook not answering )\r\nRequests without a name > " + std::to_string(count) + "\r\n"))
      << bbs.read("ERROR.LOG");
  EXPECT_NE(run.out.find("SRV>:Callbook not answering, " + std::to_string(count) + " requests without a name"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

// A companion stopped while a run is under way: the requests after it go
// without a name, and the run says so once, in ERROR.LOG, with their
// number. The run is held (SIGSTOP) once its first replies are in, so that
// the companion surely stops mid-run, then goes on.
TEST_F(Callbook, ACompanionStoppedMidRunIsNoticedOnce) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  write_catalogue_setup();
  const size_t count = 3000;
  std::string requests;
  for (size_t i = 0; i < count; ++i) requests += request("Q1AAA", "w");
  bbs.write("REQDIR.IN", requests);

  pid_t run = bbs.start(0, {{"SAMAPI_DIR", sockets().string()}});
  auto deadline = Clock::now() + 30s * patience();
  while (!bbs.exists("REQDIR.OUT") && Clock::now() < deadline) std::this_thread::sleep_for(100us);
  ASSERT_EQ(kill(run, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(run, &status, WUNTRACED), run);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the run ended before it could be held";
  ASSERT_EQ(server->signal(SIGSTOP), 0);
  kill(run, SIGCONT);
  EXPECT_EQ(wait_for_exit(run), 0);
  server->signal(SIGCONT);

  std::string out = bbs.read("REQDIR.OUT");
  EXPECT_EQ(occurrences(out, "Accepted > W"), count) << "every request is answered";
  size_t greeted = occurrences(out, "Hello, John Smith here");
  ASSERT_GT(greeted, 0u) << "the companion answered before it was stopped";
  ASSERT_LT(greeted, count);
  std::string notice = "*** Vandrel *** Callbook not answering )\r\nRequests without a name > " +
                       std::to_string(count - greeted) + "\r\nDate > ";
  std::string error_log = bbs.read("ERROR.LOG");
  EXPECT_TRUE(error_log.starts_with(notice)) << error_log;
  EXPECT_EQ(occurrences(error_log, "*** Vandrel *** "), 1u) << "one record: " << error_log;
  EXPECT_TRUE(error_log.ends_with("\r\n" + std::string(66, '-') + "\r\n")) << error_log;
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

// No notice where nothing fell silent: no companion at all (the choice of
// most installations), or one that answers the whole run.
TEST_F(Callbook, NoNoticeWithoutACompanionOrWithOneAnswering) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  write_catalogue_setup();
  for (bool serving : {false, true}) {
    std::unique_ptr<Server> server;
    if (serving) {
      server = serve();
      ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
    }
    std::string requests;
    for (int i = 0; i < 200; ++i) requests += request("Q1AAA", "w");
    bbs.write("REQDIR.IN", requests);
    RunResult run = run_vandrel();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(occurrences(bbs.read("REQDIR.OUT"), "Hello, John Smith here"), serving ? 200u : 0u);
    EXPECT_FALSE(bbs.exists("ERROR.LOG")) << (serving ? "answering" : "no companion");
    EXPECT_EQ(run.out.find("Callbook"), std::string::npos) << run.out;
    if (server) {
      EXPECT_EQ(server->stop(SIGTERM), 0);
    }
  }
}

// The run's one connection carries the lookups of every request.
TEST_F(Callbook, EveryRequestOfARunIsLookedUp) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  write_catalogue_setup();
  std::string requests;
  for (int i = 0; i < 30; ++i) requests += request(i % 2 ? "q1aaa" : "Q9ZZZ", "w");
  bbs.write("REQDIR.IN", requests);
  RunResult run = run_vandrel({{"SAMAPI_DIR", sockets().string()}});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::string out = bbs.read("REQDIR.OUT");
  EXPECT_EQ(occurrences(out, "SP Q1AAA@" + kHome + " < REQDIR\r\nAccepted > W\r\nHello, John Smith here"), 15u);
  EXPECT_EQ(occurrences(out, "SP Q9ZZZ@" + kHome + " < REQDIR\r\nAccepted > W\r\nDatabases"), 15u);
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

// Lookups go to the server ahead of the messages that need them, guessed
// from the header lines ahead; a body line that looks like a header line,
// and the end of what the reader holds, must not give any message another's
// name. Far more messages than are sent ahead at once.
TEST_F(Callbook, LookupsSentAheadGreetEveryMessageByItsOwnName) {
  if (!vandrel_uses_this_socket()) GTEST_SKIP() << "the program under test uses no socket";
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  bbs.write_setup(SetupFile{});
  const char* senders[] = {"q1aaa", "Q9ZZZ", "Q3CCC", "q3ccc", "Q1AAA", "Q8YYY", "Q2BBB"};
  std::string requests;
  std::vector<std::string> expected;  // each reply's address and the line after its status
  for (int i = 0; i < 300; ++i) {
    std::string call = senders[(i * 5 + i / 7) % 7];
    std::string upper = call;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string header = "SP REQDIR < " + call + " $12345_Q5ZZZ";
    // Every third body quotes a header line of another sender.
    std::string body = i % 3 == 0 ? "SP REQDIR < Q1AAA $1_Q5ZZZ" : "Please answer.";
    requests += crlf({header, "w", "R:261223/1015Z @:Q9BBS.#RGN.ST.CTY", "", body, "/EX"});
    std::string greeting = upper == "Q1AAA"   ? "Hello, John Smith here is the information you requested"
                           : upper == "Q3CCC" ? "Hello, Smith, Anne here is the information you requested"
                                              : "";
    expected.push_back("SP " + upper + "@" + kHome + " < REQDIR|" + greeting);
  }
  bbs.write("REQDIR.IN", requests);
  RunResult run = run_vandrel();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::istringstream out(bbs.read("REQDIR.OUT"));
  std::vector<std::string> got;
  for (std::string line; std::getline(out, line);) {
    if (!line.starts_with("SP ")) continue;
    std::string status, next;
    std::getline(out, status);
    std::getline(out, next);
    if (!next.empty() && next.back() == '\r') next.pop_back();
    line.pop_back();  // the CR
    got.push_back(line + "|" + (next.starts_with("Hello,") ? next : ""));
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

TEST_F(Callbook, IdleAndStalledClientsDoNotHoldUpALiveOne) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) {
    int fd = connect_to(sockets() / "153.sock");
    ASSERT_GE(fd, 0) << "connection " << i;
    idle.push_back(fd);
  }
  // One that sent half a request, and one that asks and never reads.
  ASSERT_EQ(send(idle[0], "SAM1\x00\x99", 6, MSG_NOSIGNAL), 6);
  std::string record = std::string("\x04\0\0\0\0?Q1AAA", 11) + std::string(500, ' ') + '\0';
  std::string lookup = std::string("SAM1\x01\x99\xFC\x01\0\0", 10) + record +
                       std::string("\x58\x02\0\0", 4) + std::string(600, ' ');
  for (int i = 0; i < 64; ++i) send(idle[1], lookup.data(), lookup.size(), MSG_NOSIGNAL | MSG_DONTWAIT);

  RunResult query = bbs.run_program(
      CALLBOOKD_EXE, {"query", "--dir", sockets().string(), "--repeat", "100", "Q1AAA"});
  EXPECT_EQ(query.exit_status, 0) << query.err;
  EXPECT_EQ(query.out.substr(0, query.out.find('\n') + 1), "Q1AAA: John Smith\n") << query.out;

  // The stalled ones are dropped after a short time.
  for (int fd : {idle[0], idle[1]}) {
    pollfd entry{fd, POLLRDHUP, 0};
    char sink[65536];
    auto deadline = Clock::now() + 8s * patience();
    bool closed = false;
    while (!closed && Clock::now() < deadline) {
      if (poll(&entry, 1, 100) > 0) {
        closed = (entry.revents & (POLLRDHUP | POLLHUP)) != 0;
        if (!closed) while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
      }
    }
    EXPECT_TRUE(closed) << "a stalled client was kept";
  }
  for (int fd : idle) close(fd);
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

TEST_F(Callbook, SighupAndAReplacedDatabaseAreTakenWhileServing) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  ASSERT_EQ(query_out(bbs, sockets(), "Q1AAA"), "Q1AAA: John Smith\n");
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(server->signal(SIGHUP), 0);
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(server->running()) << "SIGHUP ended the server";
    EXPECT_EQ(query_out(bbs, sockets(), "Q1AAA"), "Q1AAA: John Smith\n");
  }

  // A new database, made beside it and moved into its place.
  bbs.write("new.csv", crlf({"call,name", "Q1AAA,Jane Doe"}));
  std::string fresh = (bbs.root() / "new.db").string();
  ASSERT_EQ(bbs.run_program(CALLBOOKD_EXE, {"import", "--db", fresh, "new.csv"}).exit_status, 0);
  fs::rename(fresh, db());
  EXPECT_TRUE(query_comes_to(bbs, sockets(), "Q1AAA", "Q1AAA: Jane Doe\n", 5s * patience()))
      << file_text(log());
  EXPECT_EQ(query_out(bbs, sockets(), "Q3CCC"), "Q3CCC: (no name)\n");
  EXPECT_TRUE(server->running());
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

// A callbook of `rows` call signs Q0X000000 and up, with Q1AAA among them.
void write_large_csv(const Installation& bbs, const std::string& name, int rows, const std::string& q1aaa) {
  std::string text = "call,name\r\n";
  text.reserve(static_cast<size_t>(rows) * 24);
  char line[64];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof line, "Q%dX%06d,Name %d\r\n", i % 10, i, i);
    text += line;
    if (i == rows / 2) text += "Q1AAA," + q1aaa + "\r\n";
  }
  bbs.write(name, text);
}

TEST_F(Callbook, LookupsGoOnDuringALargeImport) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  write_large_csv(bbs, "large.csv", 600000, "John Smith");
  Server import({"import", "--db", db(), "large.csv"}, bbs.root() / "import.log", bbs.root());
  int asked = 0, during = 0;
  while (import.running()) {
    std::string answer = query_out(bbs, sockets(), "Q1AAA");
    bool still = import.running();
    ++asked;
    if (still) ++during;
    EXPECT_EQ(answer, "Q1AAA: John Smith\n") << "lookup " << asked;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(import.wait(), 0) << file_text(bbs.root() / "import.log");
  EXPECT_GT(during, 0) << "the import ended before a lookup was made";
  EXPECT_EQ(query_out(bbs, sockets(), "Q5X000005"), "Q5X000005: Name 5\n");
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

TEST_F(Callbook, AServerStartedDuringAnImportServes) {
  write_large_csv(bbs, "large.csv", 600000, "John Smith");
  std::string fresh = (bbs.root() / "fresh.db").string();
  Server import({"import", "--db", fresh, "large.csv"}, bbs.root() / "import.log", bbs.root());
  for (auto deadline = Clock::now() + 10s * patience(); !fs::exists(fresh) && Clock::now() < deadline;) {
    std::this_thread::sleep_for(1ms);
  }
  Server server({"serve", "--db", fresh, "--dir", sockets().string()}, log());
  EXPECT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  EXPECT_EQ(import.wait(), 0) << file_text(bbs.root() / "import.log");
  EXPECT_TRUE(server.running()) << file_text(log());
  EXPECT_EQ(query_out(bbs, sockets(), "Q1AAA"), "Q1AAA: John Smith\n");
  EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST_F(Callbook, ImportsGoInCommandLineOrderAndTellWhatWentWrong) {
  bbs.write("override.csv", "call,name\r\nQ1AAA,Override\r\n");
  bbs.write("EN.dat",
            "EN|1|||Q1AAA|L|L1|SMITH, JOHN|FROMULS|Q|SMITH\r\n"
            "EN|2|||Q4DDD|L|L1|\"DOE\", \"JO\"|\"JO\"|Q|DOE\r\n"
            "EN|3|||Q5EEE|L|L1|CUT, OFF|CU");
  std::string file = (bbs.root() / "order.db").string();
  RunResult first = bbs.run_program(CALLBOOKD_EXE,
                                    {"import", "--db", file, "--uls", "EN.dat", "override.csv"});
  EXPECT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(first.out, "EN.dat: 2 stored, 1 bad\noverride.csv: 1 stored\n" + file +
                           ": 2 call signs, 2 of them with a name (replaced)\n");
  EXPECT_EQ(first.err, "callbookd: EN.dat line 3: the last line has no line end; the file looks "
                       "cut short, and the line was left out\n");
  RunResult second = bbs.run_program(CALLBOOKD_EXE,
                                     {"import", "--db", file, "override.csv", "--uls", "EN.dat"});
  EXPECT_EQ(second.exit_status, 0) << second.err;

  std::vector<std::string> args = {"serve", "--db", file, "--dir", (bbs.root() / "s2").string()};
  fs::create_directory(bbs.root() / "s2");
  Server order_server(args, log());
  ASSERT_TRUE(answers_soon(bbs.root() / "s2" / "153.sock")) << file_text(log());
  EXPECT_EQ(query_out(bbs, bbs.root() / "s2", "Q1AAA"), "Q1AAA: Fromuls\n") << "the later file wins";
  // Quotes in ULS names are kept as the file has them.
  EXPECT_EQ(query_out(bbs, bbs.root() / "s2", "Q4DDD"), "Q4DDD: \"jo\"\n");
  EXPECT_EQ(order_server.stop(SIGTERM), 0);

  // A file that stores nothing (a CSV given as EN.dat) fails the import,
  // and nothing of it is kept.
  RunResult wrong = bbs.run_program(CALLBOOKD_EXE,
                                    {"import", "--db", file, "override.csv", "--uls", "callbook.csv"});
  EXPECT_EQ(wrong.exit_status, 1);
  EXPECT_NE(wrong.err.find("callbook.csv: no row stored"), std::string::npos) << wrong.err;
  EXPECT_EQ(wrong.err.find("error 5"), std::string::npos) << wrong.err;
}

// On a terminal (here the pseudo-terminal of script(1)) a long import shows
// its progress; off one (every other test) it shows nothing.
TEST_F(Callbook, ALongImportShowsItsProgressOnATerminal) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "needs script(1) for a terminal";
  // Programs are run through the test runner (wine) there: not script(1).
  if (std::getenv("VANDREL_TEST_RUNNER") != nullptr) GTEST_SKIP() << "runs programs through a runner";
  write_large_csv(bbs, "large.csv", 800000, "John Smith");
  std::string command = std::string(CALLBOOKD_EXE) + " import --db " + db() + " large.csv";
  RunResult run = bbs.run_program("/usr/bin/script", {"-qec", command, "/dev/null"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("\rlarge.csv: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" MB read, "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" rows/s"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("large.csv: 800001 stored"), std::string::npos) << run.out;
}

TEST_F(Callbook, VersionHelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_start;
    std::string err_start;
  };
  const Case cases[] = {
      {{"--version"}, 0, "callbookd ", ""},
      {{"--help"}, 0, "usage: callbookd", ""},
      {{}, 1, "", "callbookd: no command given; see callbookd --help\nusage:"},
      {{"--frob"}, 1, "", "callbookd: unknown command '--frob'; see callbookd --help\n"},
      {{"serve"}, 1, "", "callbookd: --db FILE is needed; see callbookd --help\n"},
      {{"import", "--db", db(), "missing.csv"}, 1, "", "callbookd: missing.csv: cannot be read"},
  };
  for (const Case& c : cases) {
    RunResult run = bbs.run_program(CALLBOOKD_EXE, c.args);
    std::string shown = c.args.empty() ? "(nothing)" : c.args[0];
    EXPECT_EQ(run.exit_status, c.status) << shown;
    EXPECT_EQ(run.out.substr(0, c.out_start.size()), c.out_start) << shown << ": " << run.out;
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start) << shown << ": " << run.err;
    if (c.err_start.empty()) {
      EXPECT_EQ(run.err, "") << shown;
    }
  }
}

// --- full files and change files, failures, looking in ---

// The files of a folder and their sizes.
std::map<std::string, uintmax_t> listing(const fs::path& folder) {
  std::map<std::string, uintmax_t> files;
  for (const auto& item : fs::directory_iterator(folder)) {
    files[item.path().filename().string()] = item.is_regular_file() ? item.file_size() : 0;
  }
  return files;
}

// Dates and times as "T".
std::string masked(const std::string& text) {
  return std::regex_replace(text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"), "T");
}

// A full file without some calls of the served callbook replaces it while
// lookups go on: none fails during the switch, and the dropped calls are
// unknown after it.
TEST_F(Callbook, AFullFileReplacesTheServedCallbookWithNoLookupLost) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  write_large_csv(bbs, "full.csv", 300000, "John Smith");  // no Q2BBB, no Q3CCC
  Server import({"import", "--db", db(), "--replace", "full.csv"}, bbs.root() / "import.log", bbs.root());
  int during = 0;
  while (import.running()) {
    std::string answer = query_out(bbs, sockets(), "Q1AAA");
    if (import.running()) ++during;
    EXPECT_EQ(answer, "Q1AAA: John Smith\n") << "lookup " << during;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(import.wait(), 0) << file_text(bbs.root() / "import.log");
  EXPECT_GT(during, 0) << "the import ended before a lookup was made";
  EXPECT_TRUE(query_comes_to(bbs, sockets(), "Q3CCC", "Q3CCC: (no name)\n", 5s * patience()))
      << file_text(log());
  EXPECT_EQ(query_out(bbs, sockets(), "Q2BBB"), "Q2BBB: (no name)\n");
  EXPECT_EQ(query_out(bbs, sockets(), "Q1AAA"), "Q1AAA: John Smith\n");
  EXPECT_EQ(query_out(bbs, sockets(), "Q5X000005"), "Q5X000005: Name 5\n");
  for (const auto& [name, size] : listing(bbs.root())) {
    EXPECT_EQ(name.find(".import-"), std::string::npos) << name << " was left behind";
  }
  EXPECT_EQ(server->stop(SIGTERM), 0);
}

// A mount namespace of the test's own with a small tmpfs at `folder`, gone
// with the test; empty when it cannot be had (no root).
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, const char* size) : folder_(folder) {
    fs::create_directories(folder);
    if (::unshare(CLONE_NEWNS) != 0) {
      why_ = std::string("unshare: ") + std::strerror(errno);
      return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
      why_ = std::string("mount: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  const std::string& why_not() const { return why_; }
  bool mounted() const { return mounted_; }
  unsigned long long free_blocks() const {
    struct statvfs info {};
    ::statvfs(folder_.c_str(), &info);
    return info.f_bfree;
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string why_;
};

// An import that fills the disk fails, and leaves the disk as it was: the
// served callbook, its files and the free room; a first import leaves no
// database.
TEST_F(Callbook, AnImportThatFillsTheDiskLeavesItAsItWas) {
  fs::path small = bbs.root() / "small";
  SmallDisk disk(small, "1m");
  if (!disk.mounted()) GTEST_SKIP() << "needs a tmpfs of its own (root): " << disk.why_not();
  std::string served = (small / "callbook.db").string();
  ASSERT_EQ(bbs.run_program(CALLBOOKD_EXE, {"import", "--db", served, "callbook.csv"}).exit_status, 0);
  Server server({"serve", "--db", served, "--dir", sockets().string()}, log());
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  ASSERT_EQ(query_out(bbs, sockets(), "Q1AAA"), "Q1AAA: John Smith\n");
  write_large_csv(bbs, "large.csv", 100000, "Jane Doe");
  const auto files = listing(small);
  const auto free = disk.free_blocks();
  const std::string before = file_text(served);
  for (const char* how : {"--replace", "merge"}) {
    std::vector<std::string> args = {"import", "--db", served, "large.csv"};
    if (std::string(how) != "merge") args.push_back(how);
    RunResult run = bbs.run_program(CALLBOOKD_EXE, args);
    EXPECT_EQ(run.exit_status, 1) << how;
    EXPECT_NE(run.err.find("full"), std::string::npos) << how << ": " << run.err;
    EXPECT_EQ(listing(small), files) << how;
    EXPECT_EQ(disk.free_blocks(), free) << how;
    EXPECT_EQ(file_text(served), before) << how;
    EXPECT_EQ(query_out(bbs, sockets(), "Q1AAA"), "Q1AAA: John Smith\n") << how;
  }
  EXPECT_EQ(server.stop(SIGTERM), 0);
  fs::remove(served);
  const auto empty_free = disk.free_blocks();
  RunResult first = bbs.run_program(CALLBOOKD_EXE, {"import", "--db", served, "large.csv"});
  EXPECT_EQ(first.exit_status, 1) << first.err;
  EXPECT_TRUE(listing(small).empty()) << "a first import that failed left a file";
  EXPECT_EQ(disk.free_blocks(), empty_free);
}

// An import stopped by a signal stores nothing and leaves nothing.
TEST_F(Callbook, AnImportStoppedMidwayLeavesNothing) {
  write_large_csv(bbs, "large.csv", 800000, "Jane Doe");
  const auto files = listing(bbs.root());
  const std::string before = file_text(db());
  for (bool first : {false, true}) {
    std::string target = first ? (bbs.root() / "new.db").string() : db();
    Server import({"import", "--db", target, "large.csv"}, bbs.root() / "import.log", bbs.root());
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(import.running()) << "the import ended too soon to be stopped";
    EXPECT_EQ(import.stop(SIGTERM), 1);
    EXPECT_NE(file_text(bbs.root() / "import.log").find("stopped by request"), std::string::npos)
        << file_text(bbs.root() / "import.log");
    fs::remove(bbs.root() / "import.log");
    EXPECT_EQ(listing(bbs.root()), files) << (first ? "first import" : "merge");
    EXPECT_EQ(file_text(db()), before);
  }
}

TEST_F(Callbook, ShowStatsAndDryRunTellWhatIsHeld) {
  bbs.write("EN.dat",
            "EN|1|||Q5AAA|L|L1|SMITH, JOHN|JOHN||SMITH\n"
            "EN|2|||Q6CLB|L|L2|HILLTOP ARC||||\n"
            "EN|2|||Q6CLB|CL|L2|DOE, JANE|JANE||DOE\n"
            "EN|9|||Q5AAA|L|L9|VALLEY ARC||||\n"
            "EN|3|||Q7XYZ|L|L3|GARCIA, JOSE|JOS\xC3\x89 MAR\xC3\x8D" "A||GARCIA\n");
  RunResult merged = bbs.run_program(CALLBOOKD_EXE, {"import", "--db", db(), "--uls", "EN.dat"});
  ASSERT_EQ(merged.exit_status, 0) << merged.err;
  EXPECT_EQ(merged.out, "EN.dat: 4 stored (2 without a name), 1 passed over\n" + db() +
                            ": 6 call signs, 4 of them with a name (merged)\n");
  std::string en = (bbs.root() / "EN.dat").string(), csv = (bbs.root() / "callbook.csv").string();
  RunResult show = bbs.run_program(CALLBOOKD_EXE, {"show", "--db", db(), "q5aaa", "Q6CLB", "Q7XYZ",
                                                   "Q1AAA", "Q9ZZZ"});
  EXPECT_EQ(show.exit_status, 0);
  EXPECT_EQ(masked(show.out),
            "Q5AAA: held without a name; import 2 of T UTC, merged, from " + en + "\n"
            "Q6CLB: held without a name; import 2 of T UTC, merged, from " + en + "\n"
            "Q7XYZ: JOS\xC3\x89 MAR\xC3\x8D" "A (answered as JOS\xC3\x89); import 2 of T UTC, merged, from " + en + "\n"
            "Q1AAA: John Smith; import 1 of T UTC, replaced, from " + csv + "\n"
            "Q9ZZZ: not held\n");

  const std::string figures = db() + ": 6 calls held, 4 of them with a name\n"
                              "last import: T UTC, merged (import 2)\n  " + en + " (uls): 4 rows\n";
  std::string socket = (sockets() / "153.sock").string();
  RunResult alone = bbs.run_program(CALLBOOKD_EXE, {"stats", "--dir", sockets().string(), "--db", db()});
  EXPECT_EQ(alone.exit_status, 0) << alone.err;
  EXPECT_EQ(masked(alone.out), "no server gives its figures on " + socket + "\n" + figures);
  EXPECT_EQ(bbs.run_program(CALLBOOKD_EXE, {"stats", "--dir", sockets().string()}).exit_status, 1);

  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  EXPECT_EQ(query_out(bbs, sockets(), "Q7XYZ"), "Q7XYZ: Jos\xC3\x89\n");
  EXPECT_EQ(query_out(bbs, sockets(), "Q5AAA"), "Q5AAA: (no name)\n") << "never the old holder's name";
  EXPECT_EQ(query_out(bbs, sockets(), "Q1AAA"), "Q1AAA: John Smith\n");
  RunResult stats = bbs.run_program(CALLBOOKD_EXE, {"stats", "--dir", sockets().string()});
  EXPECT_EQ(stats.exit_status, 0) << stats.err;
  EXPECT_EQ(masked(stats.out), "server on " + socket + ":\n" + figures +
                                   "since T UTC: 3 lookups, 2 hits, 1 misses\n");
  ASSERT_EQ(server->signal(SIGUSR1), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(masked(file_text(log())).find("callbookd: since T UTC: 3 lookups, 2 hits, 1 misses\n"),
            std::string::npos)
      << file_text(log());
  EXPECT_EQ(server->stop(SIGTERM), 0);

  bbs.write("bad.csv", "call,name\nQ1AAA,John\nQ2 BBB,Pat\nQ3CCC\nQ4DDD,Dee\n\"Q5EEE,x\n");
  RunResult dry = bbs.run_program(CALLBOOKD_EXE, {"import", "--dry-run", "bad.csv", "--uls", "EN.dat"});
  EXPECT_EQ(dry.exit_status, 1);
  EXPECT_EQ(dry.out,
            "bad.csv line 3: no usable call sign\n"
            "bad.csv line 4: a row must hold two fields, call and name\n"
            "bad.csv line 6: a quoted field is not closed\n"
            "bad.csv: 2 to store, 3 bad\n"
            "EN.dat: 4 to store (2 without a name), 1 passed over\n"
            "3 bad rows; nothing was stored\n");
  RunResult good = bbs.run_program(CALLBOOKD_EXE, {"import", "--dry-run", "--db", db(), "callbook.csv"});
  EXPECT_EQ(good.exit_status, 0) << good.out << good.err;
  RunResult real = bbs.run_program(CALLBOOKD_EXE, {"import", "--db", db(), "bad.csv"});
  EXPECT_EQ(real.exit_status, 1);
  EXPECT_NE(real.err.find("callbookd: bad.csv line 4: a row must hold two fields"), std::string::npos) << real.err;
  EXPECT_NE(real.err.find("bad.csv: 3 bad rows; nothing of this import was stored"), std::string::npos) << real.err;
  EXPECT_EQ(masked(bbs.run_program(CALLBOOKD_EXE, {"show", "--db", db(), "Q4DDD"}).out), "Q4DDD: not held\n");
}

// Whatever ends a connection from the server's side is told, a line a kind
// and a second at most, with the count of those held back.
TEST_F(Callbook, DroppedConnectionsAreToldByKind) {
  auto server = serve();
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  auto send_and_close = [this](const std::string& bytes) {
    int fd = connect_to(sockets() / "153.sock");
    ASSERT_GE(fd, 0);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char sink[64];
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, 2000);  // until the server closes it
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
    close(fd);
  };
  for (int i = 0; i < 12; ++i) send_and_close("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  send_and_close("hello\n");
  send_and_close(std::string("SAM1\x00\x99\xff\xff\xff\x7f", 10));
  std::this_thread::sleep_for(1500ms);  // the counts held back are told within a second
  std::string text = file_text(log());
  EXPECT_EQ(server->stop(SIGTERM), 0);
  const std::string http = "an HTTP request, which this socket does not speak\n";
  EXPECT_NE(text.find("callbookd: dropped a connection: " + http), std::string::npos) << text;
  EXPECT_NE(text.find("callbookd: dropped 11 connections: " + http), std::string::npos) << text;
  EXPECT_NE(text.find("callbookd: dropped a connection: bytes that are no request frame\n"), std::string::npos) << text;
  EXPECT_NE(text.find("callbookd: dropped a connection: a frame announcing more than 64 KiB\n"), std::string::npos) << text;
}

// Every local user may reach the socket, whatever the mask the server was
// started with; a link in the socket's place is never followed.
TEST_F(Callbook, TheSocketIsEveryonesWhateverTheMaskAndALinkIsNotFollowed) {
  mode_t mask = ::umask(077);
  auto server = serve();
  ::umask(mask);
  ASSERT_TRUE(answers_soon(sockets() / "153.sock")) << file_text(log());
  struct stat info {};
  ASSERT_EQ(::lstat((sockets() / "153.sock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(server->stop(SIGTERM), 0);

  bbs.write("target.txt", "someone's file");
  ::chmod((bbs.root() / "target.txt").c_str(), 0600);
  fs::create_symlink(bbs.root() / "target.txt", sockets() / "153.sock");
  auto refused = serve();
  EXPECT_NE(refused->wait(), 0);
  ASSERT_EQ(::stat((bbs.root() / "target.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(bbs.read("target.txt"), "someone's file");
}

}  // namespace
}  // namespace vandrel::testing
