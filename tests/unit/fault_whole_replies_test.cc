// Every reply whole and no request lost, under a whole run of the program
// over an installation in memory: a torn reply left by an earlier run is cut
// back before the first reply of this one; a reply that a full disk breaks
// off is taken back; a stop signal ends the run between two requests; the
// run lock is taken before the request file is read; messages appended
// while the run ends are answered.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/error.h"
#include "run/program.h"
#include "support/fault_env.h"
#include "support/installation.h"
#include "support/memory_env.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

void no_lookup(std::string&, std::string&, const CallsAhead&) {}

// How many messages a reply file holds that begin with a header line and
// end with "/EX", and whether it holds nothing else.
struct Messages {
  int whole = 0;
  bool only_whole = true;
};
Messages messages_in(std::string_view file) {
  Messages m;
  bool open = false;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find("\r\n", pos);
    if (end == std::string_view::npos) {
      m.only_whole = false;
      break;
    }
    std::string_view line = file.substr(pos, end - pos);
    if (line.starts_with("SP ")) {
      if (open) m.only_whole = false;  // a header inside a message
      open = true;
    } else if (line == "/EX") {
      if (!open) m.only_whole = false;
      open = false;
      ++m.whole;
    }
    pos = end + 2;
  }
  if (open) m.only_whole = false;
  return m;
}

struct World {
  World() {
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ AREA1/ ~ Manuals"};
    memory.files["VANDCONF.CFG"] = setup.text();
    memory.files["VANDPART.CFG"] = crlf({"LOCAL 3000 HOLD"});  // Q2BBB is held in 3000.OUT
    memory.files["HOME/VANDREL.TRL"] = "";
    memory.files["HOME/INPUT.TXT"] = crlf({"SP Q5ZZZ < Q5ZZZ", "INPUT log >12-23-2026 08:00:00", ""});
    memory.files["HOME/VANDACT.LOG"] = crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >12-23-2026 08:00:00", ""});
    memory.files["AREA1/INDEX"] = crlf({"PACKET.TXT  packet radio"});
    memory.files["REQDIR.IN"] = requests;
  }
  int run() { return run_program(env, no_lookup); }
  std::string file(std::string_view path) const { return memory.read(path); }

  std::string requests = request("Q1AAA", "hello") + request("Q2BBB", "w", "") + request("Q3CCC", "i");
  MemoryEnv memory;
  FaultEnv env{memory};
};

TEST(WholeReplies, TornRepliesThatNoJournalNamesAreClosedBeforeTheFirstReply) {
  World w;
  const std::string earlier = crlf({"SP Q9OLD < REQDIR", "Accepted > W", "", "/EX"});
  const std::string torn = crlf({"SP Q9OLD < REQDIR", "Accepted > I", "Half of"});
  w.memory.files["REQDIR.OUT"] = earlier + torn;
  w.memory.files["3000.OUT"] = torn;
  EXPECT_EQ(w.run(), 0);

  EXPECT_FALSE(w.memory.file_exists("REQDIR.IN"));
  std::string replies = w.file("REQDIR.OUT");
  EXPECT_TRUE(replies.starts_with(earlier + torn + "/EX\r\nSP Q1AAA@Q9BBS.#RGN.ST.CTY < REQDIR\r\n")) << replies;
  Messages m = messages_in(replies);
  EXPECT_TRUE(m.only_whole) << replies;
  EXPECT_EQ(m.whole, 4);
  EXPECT_TRUE(w.file("3000.OUT").starts_with(torn + "/EX\r\nSP Q2BBB < REQDIR\r\n")) << w.file("3000.OUT");
  std::string log = w.file("ERROR.LOG");
  for (const char* file : {"REQDIR.OUT", "3000.OUT"}) {
    EXPECT_NE(log.find("File > " + std::string(file) +
                       "\r\nRepair > closed its last message, which had no /EX, with the line /EX"),
              std::string::npos)
        << log;
  }
  EXPECT_EQ(log.find("Execution error"), std::string::npos) << "a mend is no abort";
}

TEST(WholeReplies, AReplyThatAFullDiskRefusesNeverReachesTheFile) {
  World w;
  w.memory.files["HOME/VANDREL.REP"] = std::string(100 * 1024, 'i');
  w.env.fail_write("REQDIR.OUT", 2, kDiskFull);  // 1: the first reply, 2: the third, one write each
  EXPECT_EQ(w.run(), 0);

  EXPECT_EQ(w.file("REQDIR.IN"), w.requests) << "the next run answers the rest";
  std::string replies = w.file("REQDIR.OUT");
  Messages m = messages_in(replies);
  EXPECT_TRUE(m.only_whole) << "the broken reply is not there";
  EXPECT_EQ(m.whole, 1);
  std::string log = w.file("ERROR.LOG");
  EXPECT_NE(log.find("Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 61"),
            std::string::npos)
      << log;
  // The journal knows that the first two were answered: the rerun answers
  // the third alone.
  w.env.clear_faults();
  EXPECT_EQ(w.run(), 0);
  m = messages_in(w.file("REQDIR.OUT"));
  EXPECT_TRUE(m.only_whole);
  EXPECT_EQ(m.whole, 2);
  EXPECT_FALSE(w.memory.file_exists("REQDIR.IN"));
}

TEST(WholeReplies, AStopSignalEndsTheRunBetweenTwoRequests) {
  for (const char* signal : {"SIGTERM", "SIGINT", "SIGHUP"}) {
    World w;
    // The signal comes while the first reply is being written.
    w.env.before = [&](std::string_view op, std::string_view path) {
      if (op == "write" && path == "REQDIR.OUT") w.env.stop = signal;
    };
    EXPECT_EQ(w.run(), 0) << signal;

    EXPECT_EQ(w.file("REQDIR.IN"), w.requests) << signal;
    Messages m = messages_in(w.file("REQDIR.OUT"));
    EXPECT_TRUE(m.only_whole) << signal;
    EXPECT_EQ(m.whole, 1) << signal << ": the reply under way is finished, no other begun";
    EXPECT_FALSE(w.memory.file_exists("3000.OUT")) << signal;
    std::string log = w.file("ERROR.LOG");
    EXPECT_NE(log.find(crlf({"*** Vandrel *** Execution error )", "Type of error > Stopped by " + std::string(signal),
                             "  Subject > HELLO"})),
              std::string::npos)
        << signal << ": " << log;
    EXPECT_TRUE(w.memory.screen.shows("Type of error > Stopped by " + std::string(signal))) << signal;
  }
}

TEST(WholeReplies, TheRunLockIsTakenBeforeTheRequestFileIsRead) {
  World w;
  std::vector<std::string> order;
  w.env.before = [&](std::string_view op, std::string_view path) {
    if (op == "read" || op == "lock") order.push_back(std::string(op) + " " + std::string(path));
  };
  EXPECT_EQ(w.run(), 0);
  ASSERT_GE(order.size(), 3u);
  // The first read is the test that the request file is there at all: a run
  // without one ends quietly and makes no lock file.
  EXPECT_EQ(order[0], "read REQDIR.IN");
  EXPECT_EQ(order[1], "lock VANDREL.LCK");
  EXPECT_EQ(std::count(order.begin(), order.end(), "lock VANDREL.LCK"), 1);
}

TEST(WholeReplies, AStopWhileWaitingForTheLockIsAnAbortBeforeAnyRequest) {
  World w;
  w.env.before = [&](std::string_view op, std::string_view) {
    if (op == "lock") throw Error(kStoppedBySignal, "SIGTERM");
  };
  EXPECT_EQ(w.run(), 0);
  EXPECT_EQ(w.file("REQDIR.IN"), w.requests);
  EXPECT_FALSE(w.memory.file_exists("REQDIR.OUT"));
  EXPECT_NE(w.file("ERROR.LOG").find("Type of error > Stopped by SIGTERM\r\n  Subject > \r\n"), std::string::npos)
      << w.file("ERROR.LOG");
}

TEST(WholeReplies, MessagesAppendedWhileTheRunEndsAreAnswered) {
  // The BBS appends a message at the moment the replies are being synced,
  // and another while the first late one is answered: both are answered
  // before the request file goes.
  World w;
  int syncs = 0;
  w.env.before = [&](std::string_view op, std::string_view path) {
    if (op == "sync" && ++syncs == 1) w.memory.files["REQDIR.IN"] += request("Q4DDD", "late");
    if (op == "append" && path == "REQDIR.OUT" && syncs == 1 &&
        w.file("REQDIR.IN").find("Q5EEE") == std::string::npos) {
      w.memory.files["REQDIR.IN"] += request("Q5EEE", "later");
    }
  };
  EXPECT_EQ(w.run(), 0);
  EXPECT_FALSE(w.memory.file_exists("REQDIR.IN"));
  std::string replies = w.file("REQDIR.OUT");
  EXPECT_NE(replies.find("Not recognized > LATE\r\n"), std::string::npos) << replies;
  EXPECT_NE(replies.find("Not recognized > LATER\r\n"), std::string::npos) << replies;
  EXPECT_GT(w.env.last("sync"), w.env.last("write REQDIR.OUT")) << "the late replies are synced too";
  EXPECT_GT(w.env.first("remove REQDIR.IN"), w.env.last("sync"));
}

}  // namespace
}  // namespace vandrel::testing
