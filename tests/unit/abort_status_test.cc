// The decisions of the abort's exit status and of the refusal of a run as
// root, over a system in memory that says who runs the program and who owns
// the installation.

#include "run/abort_status.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "run/root_refusal.h"
#include "support/memory_env.h"

namespace vandrel {
namespace {

TEST(AbortExitStatus, AStopSignalIsNoFailureWhateverTheSetting) {
  struct Case {
    std::string setting;
    int number;
    int status;
  } cases[] = {
      {"1", 62, 1},
      {"1", kOutOfMemory, 1},
      {"1", kStoppedBySignal, 0},
      {"", 62, 0},
      {"007", 62, 7},
  };
  for (const Case& c : cases) {
    testing::MemoryEnv env;
    env.variables["VANDREL_ABORT_EXIT"] = c.setting;
    EXPECT_EQ(abort_exit_status(env, c.number), c.status) << c.setting << " " << c.number;
  }
}

class Owners : public testing::MemoryEnv {
 public:
  bool root = false;
  std::string owner;
  std::string user;
  std::string owner_name(std::string_view path) override { return path.empty() ? owner : ""; }
  std::string user_name() override { return user; }
  bool runs_as_superuser() override { return root; }
};

TEST(RootRefusal, OnlyTheSuperuserInAnotherUsersFolderIsRefused) {
  struct Case {
    bool root;
    std::string owner, user, tail;
    std::string report;  // empty: no refusal
  } cases[] = {
      {false, "vandrel", "bbs", "", ""},
      {true, "root", "root", "", ""},
      {true, "", "root", "", ""},  // no owner known (a host without owners)
      {true, "vandrel", "root", "", "runuser -u vandrel -- vandrel\n"},
      {true, "1234", "root", "/AREQ2", "runuser -u 1234 -- vandrel /AREQ2\n"},
  };
  for (const Case& c : cases) {
    Owners env;
    env.root = c.root;
    env.owner = c.owner;
    env.user = c.user;
    env.tail = c.tail;
    ::testing::internal::CaptureStderr();
    std::optional<int> status = refuse_run_as_root(env);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status.has_value(), !c.report.empty()) << c.owner;
    if (c.report.empty()) {
      EXPECT_EQ(err, "") << c.owner;
      continue;
    }
    EXPECT_EQ(*status, kRefusedAsRoot);
    EXPECT_TRUE(err.ends_with(c.report)) << err;
    EXPECT_NE(err.find("belongs to " + c.owner), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace vandrel
