// The exit status of the abort: 0 as for every normal end, unless
// VANDREL_ABORT_EXIT names another (1 to 255), so that a service manager or
// cron sees the failure. The other ends keep 0 whatever it says, and
// `--check` names a value that is no status.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

enum class End { kAbort, kClosingSequence, kQuiet, kSetupError };

// An installation that ends a run as `end` says: a request file that stops
// inside a message aborts with error 62.
void prepare(const Installation& bbs, End end) {
  if (end != End::kSetupError) bbs.write_setup(SetupFile{});
  if (end == End::kAbort) bbs.write("REQDIR.IN", request("Q1AAA", "hello") + crlf({"SP REQDIR < Q2BBB x"}));
  if (end == End::kClosingSequence || end == End::kSetupError)
    bbs.write("REQDIR.IN", request("Q1AAA", "hello"));
}

TEST(AbortStatus, OnlyAnAbortEndsWithTheStatusTheSysopAskedFor) {
  struct Case {
    End end;
    std::optional<std::string> setting;  // VANDREL_ABORT_EXIT, none: unset
    int status;
  } cases[] = {
      {End::kAbort, std::nullopt, 0},
      {End::kAbort, "", 0},
      {End::kAbort, "1", 1},
      {End::kAbort, "75", 75},
      {End::kAbort, "255", 255},
      {End::kAbort, "0", 0},
      {End::kAbort, "256", 0},
      {End::kAbort, "1000", 0},
      {End::kAbort, "-1", 0},
      {End::kAbort, " 1", 0},
      {End::kAbort, "1x", 0},
      {End::kClosingSequence, "1", 0},
      {End::kQuiet, "1", 0},
      {End::kSetupError, "1", 0},
  };
  for (const Case& c : cases) {
    std::string name = std::to_string(static_cast<int>(c.end)) + " with \"" +
                       c.setting.value_or("(unset)") + "\"";
    Installation bbs;
    prepare(bbs, c.end);
    std::map<std::string, std::string> env;
    if (c.setting) env["VANDREL_ABORT_EXIT"] = *c.setting;
    RunResult r = bbs.run({}, env);
    EXPECT_EQ(r.exit_status, c.status) << name;
    EXPECT_EQ(r.err, "") << name;
    if (c.end == End::kAbort) {
      EXPECT_NE(r.out.find("Execution ERROR, program aborting"), std::string::npos) << name;
      EXPECT_TRUE(bbs.exists("REQDIR.IN")) << name << ": the requests stay for the next run";
    }
  }
}

TEST(AbortStatus, TheCheckNamesASettingThatIsNoStatus) {
  struct Case {
    std::string setting;
    std::string fault;  // empty: none
  } cases[] = {
      {"1", ""},
      {"255", ""},
      {"yes", "VANDREL_ABORT_EXIT=yes is no exit status from 1 to 255, so an abort ends with status 0"},
      {"0", "VANDREL_ABORT_EXIT=0 is no exit status from 1 to 255, so an abort ends with status 0"},
  };
  for (const Case& c : cases) {
    Installation bbs;
    bbs.write_setup(SetupFile{});
    bbs.write("HOME/VANDREL.REP", crlf({"Welcome."}));
    bbs.make_folder("sockets");
    RunResult r = bbs.run({"--check"}, {{"VANDREL_ABORT_EXIT", c.setting},
                                        {"SAMAPI_DIR", (bbs.root() / "sockets").string()}});
    bool named = r.out.find(c.fault.empty() ? "VANDREL_ABORT_EXIT" : c.fault + "\n") != std::string::npos;
    EXPECT_EQ(named, !c.fault.empty()) << c.setting << ": " << r.out;
    EXPECT_EQ(r.exit_status, c.fault.empty() ? 0 : 1) << c.setting << ": " << r.out;
  }
}

}  // namespace
}  // namespace vandrel::testing
