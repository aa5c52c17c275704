// Faults Linux cannot provoke at will, injected under a whole run of the
// program over an installation in memory: a disk that fills up while a
// reply is written, a read error in the request file, the request file
// vanishing before the closing sequence, an error log that cannot be
// opened, a failing index, a rotation counter that cannot be rewritten, an
// activity log that cannot be appended to. Each run must end as the
// program defines it: an abort records the error in ERROR.LOG (unless that
// is what fails), keeps the request file and the replies written before,
// and the run still ends with status 0.

#include <gtest/gtest.h>

#include <functional>

#include "platform/error.h"
#include "run/program.h"
#include "support/fault_env.h"
#include "support/installation.h"
#include "support/memory_env.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

void no_lookup(std::string&, std::string&, const CallsAhead&) {}

std::string error_line(int number) {
  return "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > " + std::to_string(number);
}

const std::string kRequests =
    request("Q1AAA", "hello") + request("Q2BBB", "hello again", "") + request("Q3CCC", "find packet");

// An installation in memory with two areas and three requests, and the
// fault double in front of it.
struct World {
  World() {
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ AREA1/ ~ Manuals", "~ PROGS ~ AREA2/ ~ Programs"};
    memory.files["VANDCONF.CFG"] = setup.text();
    memory.files["VANDPART.CFG"] = crlf({"LOCAL 3000 HOLD"});  // Q2BBB is held in 3000.OUT
    memory.files["HOME/VANDREL.TRL"] = "";
    // The logs of earlier runs exist, so the run's first write to them is
    // its first activity record.
    memory.files["HOME/INPUT.TXT"] = crlf({"SP Q5ZZZ < Q5ZZZ", "INPUT log >12-23-2026 08:00:00", ""});
    memory.files["HOME/VANDACT.LOG"] = crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >12-23-2026 08:00:00", ""});
    memory.files["HOME/ROTATE.TRL"] = crlf({" 2   ", "first", "second"});
    memory.files["AREA1/INDEX"] = crlf({"PACKET.TXT  packet radio in the first area"});
    memory.files["AREA2/INDEX"] = crlf({"TNC.ZIP  packet radio in the second area"});
    memory.files["REQDIR.IN"] = kRequests;
  }
  int run() { return run_program(env, no_lookup); }
  std::string file(std::string_view path) const { return memory.read(path); }

  MemoryEnv memory;
  FaultEnv env{memory};
};

TEST(FaultRun, DiskFullWhileTheSecondReplyIsWrittenKeepsTheFirstAndTheRequests) {
  World w;
  // A reply reaches the file in one write when it is closed, and the
  // second reply is the first write to the hold file.
  w.env.fail_write("3000.OUT", 1, kDiskFull);
  EXPECT_EQ(w.run(), 0);

  EXPECT_EQ(w.file("REQDIR.IN"), kRequests);
  std::string replies = w.file("REQDIR.OUT");
  EXPECT_NE(replies.find("Not recognized > HELLO\r\n"), std::string::npos);
  EXPECT_TRUE(replies.ends_with("/EX\r\n")) << "the first reply is whole";
  EXPECT_EQ(w.file("3000.OUT"), "");
  std::string log = w.file("ERROR.LOG");
  EXPECT_NE(log.find(error_line(61) + "\r\n  Subject > HELLO AGAIN\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Q1AAA@Q9BBS.#RGN.ST.CTY HELLO ** Not recognized **"), std::string::npos)
      << "the record names the last request answered";
  EXPECT_TRUE(w.memory.screen.shows("Execution ERROR, program aborting"));
}

TEST(FaultRun, AbortsKeepTheRequestFileAndTheRepliesWritten) {
  struct Case {
    const char* name;
    std::function<void(World&)> inject;
    std::string message;  // line 2 of the ERROR.LOG record
    bool first_reply_written;
  } cases[] = {
      {"a read error part way through the request file",
       [](World& w) { w.env.fail_read("REQDIR.IN", 150, kDeviceIoError); }, error_line(57), true},
      {"the reply file cannot be opened",
       [](World& w) { w.env.fail_open("REQDIR.OUT", kPermissionDenied); }, error_line(70), false},
      {"the activity log cannot be opened",
       [](World& w) { w.env.fail_open("HOME/VANDACT.LOG", kPermissionDenied, "append"); }, error_line(70), true},
      {"the activity log's disk is full",
       [](World& w) { w.env.fail_write("HOME/VANDACT.LOG", 1, kDiskFull); }, error_line(61), true},
      {"the trailer file cannot be read",
       [](World& w) { w.env.fail_read("HOME/WHAT.TRL", 0, kDeviceIoError); }, error_line(57), true},
      {"the request file vanishes before the closing sequence",
       [](World& w) {
         w.env.before = [&w](std::string_view op, std::string_view path) {
           if (op == "remove" && path == "REQDIR.IN") w.memory.files.erase("REQDIR.IN");
         };
       },
       "Type of error > File not found, system can't find requested Filename.ext", true},
  };
  for (const Case& c : cases) {
    World w;
    c.inject(w);
    EXPECT_EQ(w.run(), 0) << c.name;
    std::string log = w.file("ERROR.LOG");
    EXPECT_TRUE(log.starts_with("*** Vandrel *** Execution error )\r\n" + c.message + "\r\n"))
        << c.name << "\n" << log;
    if (c.name != cases[5].name) {
      EXPECT_EQ(w.file("REQDIR.IN"), kRequests) << c.name << ": the next run answers again";
    }
    EXPECT_EQ(w.file("REQDIR.OUT").find("Not recognized > HELLO\r\n") != std::string::npos,
              c.first_reply_written)
        << c.name;
    EXPECT_TRUE(w.memory.screen.shows("Type of error > ")) << c.name;
  }
}

TEST(FaultRun, AnErrorLogThatCannotBeWrittenStillEndsTheAbortCleanly) {
  for (bool at_open : {true, false}) {
    World w;
    w.memory.files["REQDIR.IN"] = kRequests + crlf({"SP REQDIR < Q4DDD x", "w"});  // cut off: 62
    if (at_open) {
      w.env.fail_open("ERROR.LOG", kPermissionDenied);
    } else {
      w.env.fail_write("ERROR.LOG", 1, kDiskFull);
    }
    EXPECT_EQ(w.run(), 0) << at_open;
    EXPECT_EQ(w.file("ERROR.LOG"), "") << at_open;
    EXPECT_NE(w.file("REQDIR.IN"), "") << at_open;
    EXPECT_TRUE(w.memory.screen.shows("*** Vandrel ***  Execution ERROR, program aborting ")) << at_open;
    EXPECT_TRUE(w.memory.screen.shows(error_line(62))) << at_open;
  }
}

TEST(FaultRun, FaultsWithHandlersOfTheirOwnDoNotEndTheRun) {
  struct Case {
    const char* name;
    std::function<void(World&)> inject;
    std::function<void(const World&)> expect;
  } cases[] = {
      {"one area's INDEX fails part way: the other area is still searched",
       [](World& w) { w.env.fail_read("AREA1/INDEX", 0, kDeviceIoError); },
       [](const World& w) {
         std::string replies = w.file("REQDIR.OUT");
         EXPECT_EQ(replies.find("first area"), std::string::npos);
         EXPECT_NE(replies.find("TNC.ZIP  packet radio in the second area"), std::string::npos);
       }},
      {"the rotation counter cannot be rewritten: the same line comes again",
       [](World& w) { w.env.fail_write("HOME/ROTATE.TRL", 1, kPermissionDenied); },
       [](const World& w) {
         EXPECT_EQ(w.file("HOME/ROTATE.TRL"), crlf({" 2   ", "first", "second"}));
         EXPECT_NE(w.file("REQDIR.OUT").find("first\r\n" + std::string(kSignature)), std::string::npos);
       }},
      {"ROTATE.TRL cannot be opened: the reply goes without a rotating line",
       [](World& w) { w.env.fail_open("HOME/ROTATE.TRL", kDeviceIoError); },
       [](const World& w) {
         EXPECT_NE(w.file("REQDIR.OUT").find("\r\n\r\n" + std::string(kSignature)), std::string::npos);
       }},
      {"VANDPART.CFG cannot be read: the defaults apply",
       [](World& w) { w.env.fail_read("VANDPART.CFG", 0, kDeviceIoError); },
       [](const World& w) {
         EXPECT_EQ(w.file("3000.OUT"), "");
         EXPECT_NE(w.file("REQDIR.OUT").find("HELLO AGAIN"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    World w;
    c.inject(w);
    EXPECT_EQ(w.run(), 0) << c.name;
    EXPECT_EQ(w.file("ERROR.LOG"), "") << c.name;
    EXPECT_EQ(w.file("REQDIR.IN"), "") << c.name << ": the closing sequence ran";
    EXPECT_FALSE(w.memory.files.count("REQDIR.IN")) << c.name;
    SCOPED_TRACE(c.name);
    c.expect(w);
  }
}

}  // namespace
}  // namespace vandrel::testing
