// The activity logs renamed away by another program while a run goes on,
// as logrotate does: before the first record, between two, and after the
// last one, while the run ends. The run answers every request and ends
// normally (no abort record for a log it found gone), each record lands
// whole in the old log or the new one, and a log made anew starts with its
// header.

#include <gtest/gtest.h>

#include "run/program.h"
#include "support/fault_env.h"
#include "support/installation.h"
#include "support/memory_env.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

void no_lookup(std::string&, std::string&, const CallsAhead&) {}

const std::string kInputHeader = crlf({"SP Q5ZZZ < Q5ZZZ", "INPUT log >12-23-2026 08:00:00", ""});
const std::string kActivityHeader = crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >12-23-2026 08:00:00", ""});
// The header of a log the run makes (MemoryEnv's clock).
const std::string kNewActivityHeader = crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >12-24-2026 09:05:07", ""});

std::string record(std::string_view call, std::string_view subject, std::string_view status) {
  return crlf({"12-24-2026 09:05:07  " + std::string(call) + "@Q9BBS.#RGN.ST.CTY " + std::string(subject) +
                   " ** " + std::string(status) + " **",
               kRule});
}

const std::string kRecords[] = {record("Q1AAA", "HELLO", "Not recognized"),
                                record("Q2BBB", "W", "OK"),
                                record("Q3CCC", "I", "OK")};

// Renames a log to NAME.1, as a rotation without `create` does.
void rotate(MemoryEnv& memory, const std::string& path) {
  auto it = memory.files.find(path);
  if (it == memory.files.end()) return;
  memory.files[path + ".1"] = std::move(it->second);
  memory.files.erase(path);
}

TEST(LogRotation, LogsRenamedAwayDuringARunGiveNoAbortAndKeepEveryRecordWhole) {
  struct Case {
    const char* when;
    const char* event;  // the call before which both logs are rotated
    int nth;            // its occurrence, counted from 1
    std::string old_log;  // VANDACT.LOG.1 after the run
    std::string new_log;  // VANDACT.LOG after the run; empty: none
  } cases[] = {
      {"before the first record", "append HOME/VANDACT.LOG", 1, kActivityHeader,
       kNewActivityHeader + kRecords[0] + kRecords[1] + kRecords[2]},
      {"between two records", "append HOME/VANDACT.LOG", 2, kActivityHeader + kRecords[0],
       kNewActivityHeader + kRecords[1] + kRecords[2]},
      {"after the last record, as the run ends", "remove REQDIR.IN", 1,
       kActivityHeader + kRecords[0] + kRecords[1] + kRecords[2], ""},
  };
  for (const Case& c : cases) {
    MemoryEnv memory;
    memory.files["VANDCONF.CFG"] = SetupFile{}.text();
    memory.files["HOME/VANDREL.TRL"] = "";
    memory.files["HOME/VANDREL.REP"] = crlf({"Information."});
    memory.files["HOME/INPUT.TXT"] = kInputHeader;
    memory.files["HOME/VANDACT.LOG"] = kActivityHeader;
    memory.files["REQDIR.IN"] = request("Q1AAA", "hello") + request("Q2BBB", "w") + request("Q3CCC", "i");
    FaultEnv env(memory);
    int seen = 0;
    env.before = [&](std::string_view op, std::string_view path) {
      if (std::string(op) + " " + std::string(path) != c.event || ++seen != c.nth) return;
      rotate(memory, "HOME/VANDACT.LOG");
      rotate(memory, "HOME/INPUT.TXT");
    };

    EXPECT_EQ(run_program(env, no_lookup), 0) << c.when;
    EXPECT_EQ(seen >= c.nth, true) << c.when << ": the rotation never came";
    EXPECT_FALSE(memory.files.count("ERROR.LOG")) << c.when << ": " << memory.read("ERROR.LOG");
    EXPECT_FALSE(memory.files.count("REQDIR.IN")) << c.when;
    EXPECT_FALSE(memory.screen.shows("Execution ERROR")) << c.when;
    EXPECT_EQ(memory.read("HOME/VANDACT.LOG.1"), c.old_log) << c.when;
    if (c.new_log.empty()) {
      EXPECT_FALSE(memory.files.count("HOME/VANDACT.LOG")) << c.when;
    } else {
      EXPECT_EQ(memory.read("HOME/VANDACT.LOG"), c.new_log) << c.when;
    }
    EXPECT_EQ(memory.read("HOME/INPUT.TXT.1"), kInputHeader) << c.when;
    EXPECT_FALSE(memory.files.count("HOME/INPUT.TXT")) << c.when << ": made again during the run";
  }
}

// A log that the run's user or a rotation left empty is given its header
// before the first record; one that holds records already is not.
TEST(LogRotation, AnEmptyActivityLogGetsItsHeaderBeforeTheFirstRecord) {
  for (bool empty : {true, false}) {
    MemoryEnv memory;
    memory.files["VANDCONF.CFG"] = SetupFile{}.text();
    memory.files["HOME/VANDREL.TRL"] = "";
    memory.files["HOME/VANDACT.LOG"] = empty ? "" : kActivityHeader + kRecords[2];
    memory.files["REQDIR.IN"] = request("Q1AAA", "hello");
    EXPECT_EQ(run_program(memory, no_lookup), 0);
    EXPECT_EQ(memory.read("HOME/VANDACT.LOG"),
              (empty ? kNewActivityHeader : kActivityHeader + kRecords[2]) + kRecords[0])
        << (empty ? "empty" : "with records");
  }
}

}  // namespace
}  // namespace vandrel::testing
