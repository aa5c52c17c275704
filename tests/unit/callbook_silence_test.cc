// The notice of a companion that fell silent, written by the run from what
// the lookups report at its end: one record in ERROR.LOG and one console
// line for a run in which it answered and then did not, or was there and
// never answered; nothing for a run without one or with one answering.

#include <gtest/gtest.h>

#include "run/program.h"
#include "support/fault_env.h"
#include "support/installation.h"
#include "support/memory_env.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

void no_lookup(std::string&, std::string&, const CallsAhead&) {}

struct World {
  World() {
    memory.files["VANDCONF.CFG"] = SetupFile{}.text();
    memory.files["HOME/VANDREL.TRL"] = "";
    memory.files["REQDIR.IN"] = request("Q1AAA", "w") + request("Q2BBB", "w");
  }
  int run(lookup::LookupOutcome outcome) {
    return run_program(env, no_lookup, [outcome] { return outcome; });
  }
  bool console_shows(std::string_view text) const { return memory.screen.shows(text); }

  MemoryEnv memory;
  FaultEnv env{memory};
};

const std::string kNotice = crlf({"*** Vandrel *** Callbook not answering )",
                                  "Requests without a name > 2", "Date > 12-24-2026 09:05:07",
                                  std::string(66, '-')});

TEST(CallbookSilence, ARunWhoseCompanionFellSilentWritesOneNotice) {
  struct Case {
    const char* name;
    lookup::LookupOutcome outcome;
  } cases[] = {
      {"it answered, then two lookups found it gone", {true, 2, false, 2}},
      {"it took the calls but never answered", {false, 0, true, 2}},
      {"it answered, then stalled", {true, 2, true, 2}},
  };
  for (const Case& c : cases) {
    World w;
    EXPECT_EQ(w.run(c.outcome), 0) << c.name;
    EXPECT_EQ(w.memory.read("ERROR.LOG"), kNotice) << c.name;
    EXPECT_TRUE(w.console_shows("SRV>:Callbook not answering, 2 requests without a name (see ERROR.LOG)"))
        << c.name;
    EXPECT_FALSE(w.memory.files.count("REQDIR.IN")) << c.name << ": the run itself ended as always";
  }
}

TEST(CallbookSilence, NoNoticeWithoutASilence) {
  struct Case {
    const char* name;
    lookup::LookupOutcome outcome;
  } cases[] = {
      {"no companion installed", {false, 0, false, 2}},
      {"a companion answering throughout", {true, 0, false, 0}},
  };
  for (const Case& c : cases) {
    World w;
    EXPECT_EQ(w.run(c.outcome), 0) << c.name;
    EXPECT_FALSE(w.memory.files.count("ERROR.LOG")) << c.name;
    EXPECT_FALSE(w.console_shows("Callbook")) << c.name;
  }
}

// The run aborts (the reply file cannot be written): the abort's record
// comes first, the notice after it, and an ERROR.LOG that cannot be
// written costs the notice's record, not its console line.
TEST(CallbookSilence, TheNoticeFollowsAnAbortAndSurvivesAnUnwritableLog) {
  World w;
  w.env.fail_open("REQDIR.OUT", kPermissionDenied);
  EXPECT_EQ(w.run({true, 2}), 0);
  std::string log = w.memory.read("ERROR.LOG");
  EXPECT_TRUE(log.starts_with("*** Vandrel *** Execution error )\r\n")) << log;
  EXPECT_TRUE(log.ends_with(kNotice)) << log;

  World unwritable;
  unwritable.env.fail_open("ERROR.LOG", kPermissionDenied);
  EXPECT_EQ(unwritable.run({true, 2}), 0);
  EXPECT_FALSE(unwritable.memory.files.count("ERROR.LOG"));
  EXPECT_TRUE(unwritable.console_shows("SRV>:Callbook not answering, 2 requests"));
}

}  // namespace
}  // namespace vandrel::testing
