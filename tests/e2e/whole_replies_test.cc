// Every reply whole and no request lost, with the real executable, under
// the faults of real machines: kill -9 at random moments (most of them in
// the middle of a large search reply), SIGTERM, SIGINT and SIGHUP, a
// file-size limit, a disk that fills up (a small tmpfs, when the test may
// mount one), two and three runs started at once, and a BBS appending
// requests while the run ends. After each fault the reply file is split
// into messages: each must begin with its header line and end with "/EX"
// with no second header inside, the whole messages of before the fault must
// stand unchanged at its start, and after a rerun every request must have a
// complete reply of its own (every part, the last one signed).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "support/installation.h"
#include "support/small_disk.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool linux_build_under_test() { return std::getenv("VANDREL_TEST_EXE") == nullptr; }

// ----- Splitting a reply file into messages.

struct Message {
  std::string call;     // of the header line "SP CALL@HOME < REQDIR"
  std::string subject;  // the line after it
  bool signed_off = false;  // holds the signature line: the last part of a reply
};

struct Split {
  std::vector<Message> messages;
  size_t whole_length = 0;  // bytes up to the end of the last whole message
  std::string problem;      // empty when the file holds whole messages only
};

Split split_messages(std::string_view file) {
  Split split;
  bool open = false;
  size_t pos = 0;
  int line_in_message = 0;
  while (pos < file.size()) {
    size_t end = file.find("\r\n", pos);
    if (end == std::string_view::npos) {
      split.problem = "the file ends in a line without its line end at byte " + std::to_string(pos);
      return split;
    }
    std::string_view line = file.substr(pos, end - pos);
    pos = end + 2;
    if (line.starts_with("SP ")) {
      if (open) {
        split.problem = "a second header line inside a message, at byte " + std::to_string(end);
        return split;
      }
      open = true;
      line_in_message = 0;
      std::string_view call = line.substr(3);
      call = call.substr(0, call.find_first_of("@ "));
      split.messages.push_back({std::string(call), "", false});
    } else if (!open) {
      if (line.find_first_not_of(' ') != std::string_view::npos) {  // blank lines lie between messages
        split.problem = "a line outside any message, at byte " + std::to_string(end);
        return split;
      }
    } else if (line == "/EX") {
      open = false;
      split.whole_length = pos;
    } else {
      if (++line_in_message == 1) split.messages.back().subject = line;
      if (line == kSignature) split.messages.back().signed_off = true;
    }
  }
  if (open) split.problem = "the last message has no /EX";
  if (open) split.messages.pop_back();
  return split;
}

// The part number of a follow-on part ("Vandpart # 3 > ..." gives 3), 1 for
// a first part.
int part_number(const Message& m) {
  if (!m.subject.starts_with("Vandpart # ")) return 1;
  return std::atoi(m.subject.c_str() + 11);
}

// The calls of `calls` that have no complete reply in `messages`: a first
// part followed by each further part in turn, the last one signed.
std::vector<std::string> without_complete_reply(const std::vector<Message>& messages,
                                                const std::vector<std::string>& calls) {
  std::map<std::string, int> next_part;  // per call: the part expected next, 0 for none
  std::set<std::string> complete;
  for (const Message& m : messages) {
    int part = part_number(m);
    int& expected = next_part[m.call];
    if (part == 1 || part == expected) {
      expected = m.signed_off ? 0 : part + 1;
      if (m.signed_off) complete.insert(m.call);
    } else {
      expected = 0;
    }
  }
  std::vector<std::string> missing;
  for (const std::string& call : calls)
    if (!complete.count(call)) missing.push_back(call);
  return missing;
}

// ----- The installation: an area to list, an area whose INDEX gives large
// search replies, and a long request file of mixed requests.

std::string call_of(int n) {
  char call[16];
  std::snprintf(call, sizeof call, "A%04d", n);
  return call;
}

struct Requests {
  std::string text;
  std::vector<std::string> calls;
};

// `count` requests from A`first` on. Among every 100 there are two searches
// that match every INDEX line: one split into parts of 2000 characters,
// one (home Q9BIG) sent as a single message of some 650 KB. With `held`,
// one request in ten (home Q9HLD) is answered into the hold file 3000.OUT.
Requests mixed_requests(int first, int count, bool held = false) {
  static const char* kSmall[] = {"hello", "w", "w docs", "i"};
  Requests r;
  for (int n = first; n < first + count; ++n) {
    std::string call = call_of(n);
    if (n % 100 == 0) {
      r.text += request(call, "find radio");
    } else if (n % 100 == 50) {
      r.text += request(call, "find radio", "Q9BIG");
    } else if (held && n % 10 == 3) {
      r.text += request(call, kSmall[n % 4], "Q9HLD");
    } else {
      r.text += request(call, kSmall[n % 4]);
    }
    r.calls.push_back(call);
  }
  return r;
}

class WholeRepliesE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linux_build_under_test()) GTEST_SKIP() << "needs the Linux build (signals, fork)";
    make_installation();
  }

  void make_installation() {
    SetupFile setup;
    setup.max_file_size = "5000000";
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals", "~ RADIO ~ areas/radio/ ~ Radio programs"};
    bbs.write_setup(setup);
    for (int i = 0; i < 40; ++i) bbs.write("areas/docs/GUIDE" + std::to_string(i) + ".TXT", "guide");
    std::string index;
    for (int i = 0; i < 10000; ++i)
      index += "PROG" + std::to_string(i) + ".ZIP  packet radio program, one of many in this area\r\n";
    bbs.write("areas/radio/INDEX", index);
    bbs.write("VANDPART.CFG", crlf({"Q9BIG 1000000", "Q9HLD 3000 HOLD"}));
    bbs.write("HOME/VANDREL.REP", crlf({"This BBS answers directory requests."}));
  }

  std::string replies() const { return bbs.read("REQDIR.OUT"); }
  uint64_t reply_bytes() const {
    std::error_code ec;
    uint64_t size = fs::file_size(bbs.root() / "REQDIR.OUT", ec);
    return ec ? 0 : size;
  }

  // Starts a run and, once the reply file has grown by `bytes`, sends it
  // `signal`; returns the exit status (-1: the signal ended it).
  int run_until(uint64_t bytes, int signal, uint64_t file_size_limit = 0) {
    uint64_t target = reply_bytes() + bytes;
    pid_t pid = bbs.start(file_size_limit);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    while (reply_bytes() < target && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(100us);
    }
    kill(pid, signal);
    return wait_for_exit(pid);
  }

  // Starts a run and kills it while a reply is half written: the run is
  // stopped again and again until the reply file ends inside a message,
  // and killed then. Returns whether that moment came before the run's end.
  bool kill_inside_a_reply(std::chrono::microseconds first_wait) {
    pid_t pid = bbs.start();
    std::this_thread::sleep_for(first_wait);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (kill(pid, SIGSTOP) != 0) break;
      int status = 0;
      if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) break;  // it ended
      if (ends_inside_a_message()) {
        kill(pid, SIGKILL);
        kill(pid, SIGCONT);
        wait_for_exit(pid);
        return true;
      }
      kill(pid, SIGCONT);
      std::this_thread::sleep_for(50us);
    }
    wait_for_exit(pid);
    return false;
  }

  bool ends_inside_a_message() const {
    std::ifstream in(bbs.root() / "REQDIR.OUT", std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::streamoff size = in.tellg();
    if (size < 5) return size > 0;
    char tail[5];
    in.seekg(size - 5);
    in.read(tail, 5);
    return std::string_view(tail, 5) != "/EX\r\n";
  }

  // A run to its end; the request file must be gone after it.
  void complete_run() {
    RunResult r = bbs.run();
    ASSERT_EQ(r.exit_status, 0) << r.err;
    ASSERT_FALSE(bbs.exists("REQDIR.IN")) << r.out;
  }

  // The reply file holds only whole messages, the whole messages of
  // `before` unchanged at its start, and a complete reply to every call.
  void expect_whole(const std::string& before, const std::vector<std::string>& calls, const std::string& when) {
    std::string now = replies();
    Split split = split_messages(now);
    EXPECT_EQ(split.problem, "") << when;
    size_t kept = split_messages(before).whole_length;
    EXPECT_TRUE(now.compare(0, kept, before, 0, kept) == 0) << when << ": a whole message was changed";
    std::vector<std::string> missing = without_complete_reply(split.messages, calls);
    EXPECT_TRUE(missing.empty()) << when << ": " << missing.size() << " requests without a complete reply, "
                                 << (missing.empty() ? "" : "the first " + missing.front());
  }

  // The reply file and the hold file, where they are.
  std::vector<fs::path> reply_files() const {
    std::vector<fs::path> found;
    for (const char* name : {"REQDIR.OUT", "3000.OUT"})
      if (bbs.exists(name)) found.push_back(bbs.root() / name);
    return found;
  }

  // Every call has exactly one complete reply, and the reply and hold files
  // only whole messages. Returns how many messages they hold.
  size_t expect_each_answered_once(const std::vector<std::string>& calls, const std::string& when) {
    Split split;
    for (const fs::path& file : reply_files()) {
      Split one = split_messages(bbs.read(file.filename().string()));
      EXPECT_EQ(one.problem, "") << when << ", " << file.filename();
      split.messages.insert(split.messages.end(), one.messages.begin(), one.messages.end());
    }
    std::map<std::string, int> first_parts;
    for (const Message& m : split.messages)
      if (part_number(m) == 1) ++first_parts[m.call];
    int duplicates = 0;
    int unanswered = 0;
    for (const std::string& call : calls) {
      int n = first_parts[call];
      duplicates += n > 1 ? n - 1 : 0;
      unanswered += n == 0;
    }
    EXPECT_EQ(duplicates, 0) << when;
    EXPECT_EQ(unanswered, 0) << when;
    EXPECT_TRUE(without_complete_reply(split.messages, calls).empty()) << when;
    return split.messages.size();
  }

  std::vector<std::string> handover_files() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(bbs.root()))
      if (entry.path().filename().string().starts_with(".REQDIR.IN.ending")) found.push_back(entry.path());
    return found;
  }

  std::string replies_of_a_whole_run(const Requests& requests);
  std::optional<std::pair<uint64_t, uint64_t>> tear_a_reply(const Requests& requests, int nth,
                                                            const std::string& reference);

  // The names and lengths of the installation's own files, for a failure's
  // message: what the run left says how far it came.
  std::string root_listing() const {
    std::string listing;
    for (const auto& entry : fs::directory_iterator(bbs.root())) {
      std::error_code ec;
      if (!entry.is_regular_file(ec)) continue;
      listing += entry.path().filename().string() + " " + std::to_string(entry.file_size(ec)) + ", ";
    }
    return listing;
  }

  Installation bbs;
  std::mt19937 random{20261224};
};

bool tool_present(const char* name) {
  return std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

// How many requests a kill trial answers and how many trials run: a few in
// the suite, more by the environment (the figures of the long trials are in
// docs/robustness.md).
int from_environment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value == nullptr ? fallback : std::max(1, std::atoi(value));
}

// What the BBS made of reply files: tests/fbb/import_into_fbb.sh has xfbbd
// import them and prints "messages N stored S rejected R differing D".
struct Imported {
  bool skipped = false;  // xfbbd cannot be had here
  long messages = -1, stored = -1, rejected = -1, differing = -1;
  std::string report;
};

// Runs without a time limit: the daemon takes its time over long files.
Imported import_into_fbb(const char* script, const std::vector<fs::path>& files) {
  std::string command = std::string("bash '") + script + "'";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  Imported imported;
  FILE* out = ::popen((command + " 2>&1 < /dev/null").c_str(), "r");
  if (out == nullptr) return imported;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) imported.report.append(buffer, n);
  ::pclose(out);
  imported.skipped = imported.report.starts_with("SKIPPED");
  size_t at = imported.report.rfind("messages ");
  if (at != std::string::npos)
    std::sscanf(imported.report.c_str() + at, "messages %ld stored %ld rejected %ld differing %ld",
                &imported.messages, &imported.stored, &imported.rejected, &imported.differing);
  return imported;
}

// With VANDREL_FBB_IMPORT (the path of tests/fbb/import_into_fbb.sh, as
// the fbb-labelled test fbb_kill_trial sets it) the reply and hold files of
// each trial are then imported by xfbbd, which must store every message of
// them as written.
TEST_F(WholeRepliesE2e, KillsAtRandomMomentsFiveTimesAndARerunAnswerEveryRequestOnce) {
  const int count = from_environment("VANDREL_KILL_TRIAL_REQUESTS", 2000);
  const int trials = from_environment("VANDREL_KILL_TRIALS", 1);
  const char* importer = std::getenv("VANDREL_FBB_IMPORT");
  bool fbb_missing = false;
  Requests requests = mixed_requests(1, count, true);
  bbs.write("REQDIR.IN", requests.text);
  complete_run();  // the measure of a whole run's replies
  const uint64_t run_bytes = reply_bytes();
  ASSERT_GT(run_bytes, 8u * 1024 * 1024);

  for (int trial = 0; trial < trials; ++trial) {
    std::string when = "trial " + std::to_string(trial);
    fs::remove(bbs.root() / "REQDIR.OUT");
    fs::remove(bbs.root() / "3000.OUT");
    bbs.write("REQDIR.IN", requests.text);
    int kills = 0;
    for (int k = 0; k < 5; ++k) {
      uint64_t left = run_bytes > reply_bytes() ? run_bytes - reply_bytes() : 1;
      std::uniform_int_distribution<uint64_t> moment(1, std::max<uint64_t>(left, 2) - 1);
      if (run_until(moment(random), SIGKILL) != -1) break;  // it ended before the moment came
      ++kills;
    }
    complete_run();
    EXPECT_TRUE(handover_files().empty()) << when;
    size_t replies = expect_each_answered_once(requests.calls, when + ", after " + std::to_string(kills) + " kills");
    EXPECT_TRUE(bbs.exists("3000.OUT")) << when << ": no reply went to the hold file";
    std::printf("%s: %d requests, %d kills, then a rerun: %zu messages in the reply and hold files\n", when.c_str(),
                count, kills, replies);
    if (importer == nullptr) continue;
    auto started = std::chrono::steady_clock::now();
    Imported imported = import_into_fbb(importer, reply_files());
    if (imported.skipped) {
      fbb_missing = true;
      continue;
    }
    EXPECT_EQ(imported.messages, static_cast<long>(replies)) << when << ": " << imported.report;
    EXPECT_EQ(imported.stored, static_cast<long>(replies)) << when << ": " << imported.report;
    EXPECT_EQ(imported.rejected, 0) << when << ": " << imported.report;
    EXPECT_EQ(imported.differing, 0) << when << ": " << imported.report;
    std::printf("%s: xfbbd stored %ld of the %zu messages, rejected %ld, in %.0f s\n", when.c_str(), imported.stored,
                replies, imported.rejected,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  if (fbb_missing) GTEST_SKIP() << "xfbbd cannot be had here: the files were not imported";
}

// The reply that the journal's latest slot (the higher sequence) names
// open: where it began and its length.
std::optional<std::pair<uint64_t, uint64_t>> open_reply_in_journal(const std::string& journal) {
  uint64_t best_sequence = 0;
  std::optional<std::pair<uint64_t, uint64_t>> best;
  bool any = false;
  for (size_t slot = 0; slot + 1 < journal.size(); slot += 4096) {
    std::string text = journal.substr(slot, 4096);
    size_t seq = text.find("\nsequence ");
    if (!text.starts_with("vandrel journal 1\n") || seq == std::string::npos) continue;
    uint64_t sequence = std::strtoull(text.c_str() + seq + 10, nullptr, 10);
    if (any && sequence < best_sequence) continue;
    any = true;
    best_sequence = sequence;
    best.reset();
    size_t at = text.find("\nreply ");
    if (at == std::string::npos) continue;
    std::string line = text.substr(at + 7, text.find('\n', at + 1) - at - 7);
    if (line.find(" open ") == std::string::npos) continue;
    char* rest = nullptr;
    uint64_t start = std::strtoull(line.c_str(), &rest, 10);
    best = std::pair{start, std::strtoull(rest, nullptr, 10)};
  }
  return best;
}

// Moments for `tear_a_reply` over the run: of three writes in a row one is
// a reply's (the others log and show it).
std::vector<int> tear_moments() {
  std::vector<int> moments;
  for (int base : {20, 60, 101, 150, 230, 300})
    for (int k = 0; k < 3; ++k) moments.push_back(base + k);
  return moments;
}

// The replies of a whole run of `requests`, for the bytes of a torn one.
std::string WholeRepliesE2e::replies_of_a_whole_run(const Requests& requests) {
  bbs.write("REQDIR.IN", requests.text);
  complete_run();
  return replies();
}

// A run of `requests` killed as it is about to make its `nth` write, afresh:
// when that was a reply's (the journal names it open, and nothing of it is
// in the file), half of the reply is then put into the file, as a kill
// between two pages of the write (or a power cut) leaves it, and the open
// reply's start and length are returned.
std::optional<std::pair<uint64_t, uint64_t>> WholeRepliesE2e::tear_a_reply(const Requests& requests, int nth,
                                                                           const std::string& reference) {
  fs::remove(bbs.root() / "REQDIR.OUT");
  fs::remove(bbs.root() / "VANDREL.JNL");
  fs::remove(bbs.root() / "ERROR.LOG");
  bbs.write("REQDIR.IN", requests.text);
  bbs.run_program("strace", {"-o", "/dev/null", "-e", "trace=write", "-e",
                             "inject=write:signal=KILL:when=" + std::to_string(nth), vandrel_exe()});
  auto open = open_reply_in_journal(bbs.read("VANDREL.JNL"));
  if (!open || reply_bytes() != open->first || open->first + open->second > reference.size()) return std::nullopt;
  bbs.write("REQDIR.OUT", replies() + reference.substr(open->first, open->second / 2));
  return open;
}

TEST_F(WholeRepliesE2e, AReplyTornInItsWriteIsCutBackByTheRerunAndAnsweredOnce) {
  if (!tool_present("strace")) GTEST_SKIP() << "needs strace";
  Requests requests = mixed_requests(1, 120);
  const std::string reference = replies_of_a_whole_run(requests);
  int torn = 0;
  for (int nth : tear_moments()) {
    std::string when = "kill at write " + std::to_string(nth);
    auto open = tear_a_reply(requests, nth, reference);
    if (!open) continue;
    ++torn;
    complete_run();
    expect_each_answered_once(requests.calls, when);
    EXPECT_NE(bbs.read("ERROR.LOG").find("File > REQDIR.OUT\r\nRepair > cut back " +
                                         std::to_string(open->second / 2) +
                                         " bytes at its end, a reply that a run began at byte " +
                                         std::to_string(open->first)),
              std::string::npos)
        << when << ": " << bbs.read("ERROR.LOG");
  }
  EXPECT_GE(torn, 3) << "too few kills came with a reply open";
}

// Another program (the BBS) opens the reply file again and again while a
// rerun cuts a torn reply back: each of its opens that comes while the run
// holds the file's lease must wait for the lease to go, not end the run.
// Every call of fcntl (the lease's) is held for a moment, so that opens
// come while the lease is held.
TEST_F(WholeRepliesE2e, OpensOfTheReplyFileWhileTheRunHoldsItsLeaseWaitAndTheRunGoesOn) {
  if (!tool_present("strace")) GTEST_SKIP() << "needs strace";
  Requests requests = mixed_requests(1, 120);
  const std::string reference = replies_of_a_whole_run(requests);
  std::optional<std::pair<uint64_t, uint64_t>> open;
  for (int nth : tear_moments()) {
    open = tear_a_reply(requests, nth, reference);
    if (open) break;
  }
  ASSERT_TRUE(open) << "no kill came with a reply open";
  std::atomic<bool> stop{false};
  std::atomic<int> opens{0};
  std::thread opener([&] {
    while (!stop) {
      int fd = ::open((bbs.root() / "REQDIR.OUT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        ++opens;
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  // (A leak checker cannot work under ptrace and would make the exit status
  // its own: it is kept out of the traced run.)
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string no_leak_check = (asan && *asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0";
  RunResult held = bbs.run_program(
      "strace", {"-o", "/dev/null", "-e", "trace=fcntl", "-e", "inject=fcntl:delay_exit=300000", vandrel_exe()},
      {{"ASAN_OPTIONS", no_leak_check}});
  stop = true;
  opener.join();
  EXPECT_EQ(held.exit_status, 0) << "the run did not end by itself: " << bbs.read("ERROR.LOG");
  EXPECT_GT(opens.load(), 0);
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  EXPECT_NE(bbs.read("ERROR.LOG").find(" bytes at its end, a reply that a run began at byte " +
                                       std::to_string(open->first)),
            std::string::npos)
      << bbs.read("ERROR.LOG");
  expect_each_answered_once(requests.calls, "opens during the lease");
}

// Every step of the end of a run: the syscalls of the run's main thread
// from the last reply on, each one the moment of a kill; the rerun then
// answers what is left, and nothing waits for a person.
TEST_F(WholeRepliesE2e, AKillAtEveryStepOfTheEndLeavesNothingUnansweredOrWaiting) {
  if (!tool_present("strace")) GTEST_SKIP() << "needs strace";
  Requests requests = mixed_requests(1, 30);
  bbs.write("REQDIR.IN", requests.text);
  bbs.run_program("strace", {"-o", (bbs.root() / "trace").string(), vandrel_exe()});
  std::vector<std::string> calls;  // the name of each syscall, in order
  {
    std::ifstream trace(bbs.root() / "trace");
    std::string line;
    while (std::getline(trace, line)) {
      size_t paren = line.find('(');
      if (paren != std::string::npos && paren > 0 && std::isalpha(static_cast<unsigned char>(line[0])))
        calls.push_back(line.substr(0, paren));
    }
  }
  ASSERT_FALSE(bbs.exists("REQDIR.IN"));
  // From the last write of a reply (the last write before the rename) on.
  size_t rename = calls.size();
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].starts_with("rename")) rename = i;
  ASSERT_LT(rename, calls.size()) << "the run parks its request file";
  size_t first = rename;
  int writes = 0;
  while (first > 0 && writes < 2) {
    if (calls[--first] == "write") ++writes;
  }
  int steps = 0;
  for (size_t i = first; i < calls.size(); ++i) {
    int nth = 0;
    for (size_t j = 0; j <= i; ++j) nth += calls[j] == calls[i];
    std::string when = "a kill at " + calls[i] + " #" + std::to_string(nth);
    fs::remove(bbs.root() / "REQDIR.OUT");
    fs::remove(bbs.root() / "VANDREL.JNL");
    fs::remove(bbs.root() / "ERROR.LOG");
    bbs.write("REQDIR.IN", requests.text);
    bbs.run_program("strace", {"-o", "/dev/null", "-e", "trace=" + calls[i], "-e",
                               "inject=" + calls[i] + ":signal=KILL:when=" + std::to_string(nth), vandrel_exe()});
    complete_run();
    EXPECT_TRUE(handover_files().empty()) << when;
    expect_each_answered_once(requests.calls, when);
    for (const std::string& left : handover_files()) fs::remove(left);
    ++steps;
  }
  EXPECT_GT(steps, 10);
  std::printf("%d steps of the run's end, each a kill and a rerun\n", steps);
}

TEST_F(WholeRepliesE2e, StopSignalsEndTheRunWithWholeRepliesAndARecord) {
  Requests requests = mixed_requests(1, 600);
  std::uniform_int_distribution<uint64_t> moment(1, 2 * 1024 * 1024);
  for (auto [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
    for (int round = 0; round < 2; ++round) {
      std::string when = std::string(name) + " round " + std::to_string(round);
      bbs.write("REQDIR.IN", requests.text);
      std::string before = replies();
      std::string log_before = bbs.read("ERROR.LOG");
      EXPECT_EQ(run_until(moment(random), signal), 0) << when << ": the stop is an abort";
      EXPECT_EQ(bbs.read("REQDIR.IN"), requests.text) << when;
      // Whole messages already, before any rerun could mend the file.
      Split split = split_messages(replies());
      EXPECT_EQ(split.problem, "") << when;
      EXPECT_EQ(split.whole_length, replies().size()) << when;
      std::string log = bbs.read("ERROR.LOG").substr(log_before.size());
      EXPECT_TRUE(log.starts_with("*** Vandrel *** Execution error )\r\nType of error > Stopped by " +
                                  std::string(name) + "\r\n"))
          << when << ": " << log;
      complete_run();
      expect_whole(before, requests.calls, when);
    }
  }
}

TEST_F(WholeRepliesE2e, AFileSizeLimitIsAnAbortWith61AndTheBrokenReplyIsTakenBack) {
  Requests requests = mixed_requests(1, 600);
  bbs.write("REQDIR.IN", requests.text);
  const uint64_t limit = 700 * 1024;
  pid_t pid = bbs.start(limit);
  EXPECT_EQ(wait_for_exit(pid), 0) << "not killed by SIGXFSZ";
  EXPECT_EQ(bbs.read("REQDIR.IN"), requests.text);
  std::string log = bbs.read("ERROR.LOG");
  EXPECT_NE(log.find("Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 61\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("File > REQDIR.OUT\r\nRepair > took back "), std::string::npos) << log;
  Split split = split_messages(replies());
  EXPECT_EQ(split.problem, "");
  EXPECT_LE(reply_bytes(), limit);
  EXPECT_GT(split.messages.size(), 10u);

  std::string before = replies();
  complete_run();
  expect_whole(before, requests.calls, "after the limit");
}

TEST_F(WholeRepliesE2e, ADiskThatFillsMidReplyAndIsFreedLeavesOnlyWholeReplies) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  SmallDisk disk(bbs.root(), "16m");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  make_installation();  // again, on the small disk
  Requests requests = mixed_requests(1, 300);
  bbs.write("REQDIR.IN", requests.text);
  for (uint64_t room : {300u * 1024, 1200u * 1024}) {  // so the disk fills in two different replies
    bbs.write("FILLER", std::string(disk.free_bytes() - room, 'f'));
    RunResult r = bbs.run();
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 61"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(bbs.read("REQDIR.IN"), requests.text);
    Split split = split_messages(replies());
    EXPECT_EQ(split.problem, "") << "the broken reply is taken back on the full disk";
    fs::remove(bbs.root() / "FILLER");
  }
  // The take-back gave the disk room again for the records.
  EXPECT_NE(bbs.read("ERROR.LOG").find("File > REQDIR.OUT\r\nRepair > took back "), std::string::npos)
      << bbs.read("ERROR.LOG");
  std::string before = replies();
  complete_run();
  expect_whole(before, requests.calls, "after the disk was freed");
}

TEST_F(WholeRepliesE2e, TwoAndThreeRunsAtOnceAnswerEveryRequestWithWholeReplies) {
  for (int runs : {2, 3, 3}) {
    fs::remove(bbs.root() / "REQDIR.OUT");
    Requests requests = mixed_requests(1, 400);
    bbs.write("REQDIR.IN", requests.text);
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; ++i) pids.push_back(bbs.start());
    for (pid_t pid : pids) EXPECT_EQ(wait_for_exit(pid), 0) << runs << " runs";
    EXPECT_FALSE(bbs.exists("REQDIR.IN")) << runs << " runs";
    EXPECT_FALSE(bbs.exists("ERROR.LOG")) << runs << " runs: " << bbs.read("ERROR.LOG");
    expect_whole("", requests.calls, std::to_string(runs) + " runs at once");
    EXPECT_TRUE(bbs.exists("VANDREL.LCK")) << "the lock file stays for the next run";
  }
}

TEST_F(WholeRepliesE2e, ARunWaitsForTheLockWhileTheCommandWordsTakeNone) {
  Requests requests = mixed_requests(1, 30);
  bbs.write("REQDIR.IN", requests.text);
  int held = ::open((bbs.root() / "VANDREL.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  pid_t pid = bbs.start();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run went on while another held the lock";
  EXPECT_FALSE(bbs.exists("REQDIR.OUT"));
  for (const char* word : {"--check", "--version", "--help"}) {
    RunResult r = bbs.run({word});
    EXPECT_GE(r.exit_status, 0) << word << " waited for the lock, or crashed";
  }
  ::close(held);  // the other run ends
  EXPECT_EQ(wait_for_exit(pid), 0);
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  expect_whole("", requests.calls, "after the wait");

  // A lock whose holder was killed is gone with it.
  bbs.write("REQDIR.IN", requests.text);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = ::open((bbs.root() / "VANDREL.LCK").c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    ::pause();
    _exit(0);
  }
  std::this_thread::sleep_for(100ms);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  complete_run();
}

// Appends `count` whole messages to the request file, one write each and a
// few hundred microseconds apart, as a BBS exporting into it does, after
// waiting `delay`.
class Appender {
 public:
  Appender(fs::path file, int first, int count, std::chrono::microseconds delay)
      : file_(std::move(file)), next_(first), left_(count) {
    thread_ = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      append();
    });
  }
  ~Appender() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  void append() {
    for (; left_ > 0; --left_) {
      std::string call = call_of(next_++);
      std::string message = request(call, "hello");
      int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) {
        if (::write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size()))
          calls_.push_back(call);
        ::close(fd);
      }
      std::this_thread::sleep_for(300us);
    }
  }

  fs::path file_;
  int next_;
  int left_;
  std::vector<std::string> calls_;
  std::thread thread_;
};

TEST_F(WholeRepliesE2e, MessagesAppendedWhileTheRunEndsAreAnsweredNowOrByTheNextRun) {
  // The run of 20 requests takes some tens of milliseconds; the appends
  // begin at a random moment of it and go on for about as long, so that
  // their end falls before, into and after the run's end. Where a run takes
  // longer (under an emulator, several times as long) the moments spread
  // over the last run's length and half as much again.
  std::vector<std::string> all;
  int later_runs = 0;
  int spread_us = 40000;
  for (int round = 0; round < 20; ++round) {
    Requests requests = mixed_requests(1, 20);
    bbs.write("REQDIR.IN", requests.text);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = bbs.start();
    std::uniform_int_distribution<int> delay_us(0, spread_us);
    Appender appender(bbs.root() / "REQDIR.IN", 1000 + round * 1000, 60,
                      std::chrono::microseconds(delay_us(random)));
    EXPECT_EQ(wait_for_exit(pid), 0);
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    spread_us = std::max(40000, static_cast<int>(took.count() * 3 / 2));
    appender.join();
    if (bbs.exists("REQDIR.IN")) {  // what came after the deletion
      ++later_runs;
      complete_run();
    }
    all.insert(all.end(), appender.calls().begin(), appender.calls().end());
  }
  // Nearly every round appends while the run is still reading; the late
  // ones wait in a new request file for the next run.
  EXPECT_GT(all.size(), 15u);
  Split split = split_messages(replies());
  EXPECT_EQ(split.problem, "");
  std::vector<std::string> missing = without_complete_reply(split.messages, all);
  EXPECT_TRUE(missing.empty()) << missing.size() << " appended requests were never answered, the first "
                               << (missing.empty() ? "" : missing.front());
  EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
  EXPECT_GT(later_runs, 0) << "some appends come after a run's end, into a new request file";
}

}  // namespace
}  // namespace vandrel::testing

namespace vandrel::testing {
namespace {

// A writer of the request file as BBSes write it, while runs start and end
// one after another: every message must be answered exactly once.
enum class RequestWriter {
  kBacklogThroughOneOpen,  // one open, a message every 2 ms, one close
  kStallBeforeTheWrite,    // open, 30 ms, write, close: for each message
  kTwoWrites,              // one open per message, written in two halves 5 ms apart
};

void write_requests(const fs::path& file, RequestWriter kind, bool locked, int first, int count) {
  auto open_file = [&] {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && locked) ::flock(fd, LOCK_EX);
    return fd;
  };
  auto put = [](int fd, std::string_view bytes) {
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  };
  int held = kind == RequestWriter::kBacklogThroughOneOpen ? open_file() : -1;
  for (int n = first; n < first + count; ++n) {
    std::string message = request(call_of(n), "hello");
    switch (kind) {
      case RequestWriter::kBacklogThroughOneOpen:
        put(held, message);
        std::this_thread::sleep_for(2ms);
        break;
      case RequestWriter::kStallBeforeTheWrite: {
        int fd = open_file();
        std::this_thread::sleep_for(30ms);
        put(fd, message);
        ::close(fd);
        break;
      }
      case RequestWriter::kTwoWrites: {
        int fd = open_file();
        size_t half = message.size() / 2;
        put(fd, std::string_view(message).substr(0, half));
        std::this_thread::sleep_for(5ms);
        put(fd, std::string_view(message).substr(half));
        ::close(fd);
        break;
      }
    }
  }
  if (held >= 0) ::close(held);
}

TEST_F(WholeRepliesE2e, RequestWritersWhileRunsStartAndEndHaveEveryMessageAnsweredOnce) {
  struct Case {
    const char* name;
    RequestWriter kind;
    int count;
  } cases[] = {
      {"a backlog through one open", RequestWriter::kBacklogThroughOneOpen, 150},
      {"a stall between open and write", RequestWriter::kStallBeforeTheWrite, 20},
      {"a message in two writes", RequestWriter::kTwoWrites, 60},
  };
  int first = 1;
  for (const Case& c : cases) {
    for (bool locked : {false, true}) {
      std::string when = std::string(c.name) + (locked ? ", locked" : ", no lock");
      fs::remove(bbs.root() / "REQDIR.OUT");
      std::vector<std::string> calls;
      for (int n = first; n < first + c.count; ++n) calls.push_back(call_of(n));
      std::atomic<bool> done{false};
      std::thread writer([&] {
        write_requests(bbs.root() / "REQDIR.IN", c.kind, locked, first, c.count);
        done = true;
      });
      int runs = 0;
      while (!done) {  // runs one after another, as a timer starts them
        wait_for_exit(bbs.start());
        ++runs;
      }
      writer.join();
      for (int i = 0; i < 5 && (bbs.exists("REQDIR.IN") || !handover_files().empty()); ++i) complete_run();
      EXPECT_FALSE(bbs.exists("REQDIR.IN")) << when;
      EXPECT_TRUE(handover_files().empty()) << when;
      EXPECT_FALSE(bbs.exists("ERROR.LOG")) << when << ": " << bbs.read("ERROR.LOG");
      EXPECT_GE(runs, 1) << when;  // one run answers a backlog through one open to its end
      expect_each_answered_once(calls, when);
      first += c.count;
    }
  }
}

// Another program appends its own messages to REQDIR.OUT while runs write
// there, also while a run takes back a reply that a file-size limit broke
// off: every byte of it stays, and none lands inside a reply.
TEST_F(WholeRepliesE2e, AnotherWriterOfTheReplyFileKeepsEveryByteAndNoneLandsInAReply) {
  struct Case {
    const char* name;
    bool pieces;  // each message in three writes 1 ms apart, under its flock
    uint64_t file_size_limit;
  } cases[] = {
      {"single writes, no lock", false, 0},
      {"slow writes under the file's flock", true, 0},
      {"single writes during a take-back", false, 700 * 1024},
      {"slow locked writes during a take-back", true, 700 * 1024},
  };
  Requests requests = mixed_requests(1, 300);
  for (const Case& c : cases) {
    fs::remove(bbs.root() / "REQDIR.OUT");
    fs::remove(bbs.root() / "ERROR.LOG");
    fs::remove(bbs.root() / "VANDREL.JNL");
    bbs.write("REQDIR.IN", requests.text);
    std::atomic<bool> stop{false};
    std::vector<std::string> foreign;
    std::thread writer([&] {
      for (int n = 0; !stop; ++n) {
        std::string message = crlf({"SP Q7X" + std::to_string(n) + " < OTHER", "foreign " + std::to_string(n),
                                    std::string(200, 'f'), "/EX"});
        int fd = ::open((bbs.root() / "REQDIR.OUT").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        if (c.pieces) {
          ::flock(fd, LOCK_EX);
          size_t third = message.size() / 3;
          for (size_t at = 0; at < message.size(); at += third) {
            std::string_view piece = std::string_view(message).substr(at, third);
            if (::write(fd, piece.data(), piece.size()) < 0) std::abort();
            std::this_thread::sleep_for(1ms);
          }
        } else if (::write(fd, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
          std::abort();
        }
        ::close(fd);
        foreign.push_back(message);
        std::this_thread::sleep_for(500us);
      }
    });
    if (c.file_size_limit > 0) {
      // The other writer's bytes come first, up to near the limit, so that
      // the run's own replies pass it however fast either side goes (an
      // emulated build is slow).
      auto give_up = std::chrono::steady_clock::now() + 120s;
      std::error_code size_error;
      while (std::chrono::steady_clock::now() < give_up &&
             fs::file_size(bbs.root() / "REQDIR.OUT", size_error) + 64 * 1024 < c.file_size_limit) {
        std::this_thread::sleep_for(1ms);
      }
    }
    int status = wait_for_exit(bbs.start(c.file_size_limit));
    if (c.file_size_limit > 0) {
      // The limit breaks a reply off (taken back when some of it was
      // written) while the other writer goes on.
      EXPECT_NE(bbs.read("ERROR.LOG").find("Contact Tamsk with this number > 61"), std::string::npos)
          << c.name << ": exit " << status << ", " << root_listing() << "ERROR.LOG: " << bbs.read("ERROR.LOG");
    }
    stop = true;
    writer.join();
    complete_run();
    std::string file = replies();
    Split split = split_messages(file);
    EXPECT_EQ(split.problem, "") << c.name;
    size_t at = 0;
    for (const std::string& message : foreign) {
      size_t found = file.find(message, at);
      ASSERT_NE(found, std::string::npos) << c.name << ": a foreign message is gone or broken: " << message;
      at = found + message.size();
    }
    EXPECT_GT(foreign.size(), 10u) << c.name;
    std::vector<std::string> missing = without_complete_reply(split.messages, requests.calls);
    EXPECT_TRUE(missing.empty()) << c.name << ": " << missing.size() << " requests without a complete reply";
  }
}

}  // namespace
}  // namespace vandrel::testing
