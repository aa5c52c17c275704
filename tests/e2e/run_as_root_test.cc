// A run started as root in an installation whose folder belongs to another
// user (the package's vandrel, the BBS's own user) refuses before it writes
// anything: every file it made would be root's, and the owner's later runs
// would abort on them. It names the command that runs it as the owner and
// ends with status 77. Root's own installations run as always (every other
// end-to-end test runs as root in one).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/installation.h"
#include "support/requests.h"
#include "support/tree_snapshot.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

TEST(RunAsRoot, InAnotherUsersInstallationRefusesAndWritesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // The Windows build under Wine knows no owners: its root rule is none.
  if (std::getenv("VANDREL_TEST_EXE") != nullptr) GTEST_SKIP() << "needs the Linux build";
  struct Case {
    std::vector<std::string> args;
    std::string request_file;
    std::string command;
  } cases[] = {
      {{}, "REQDIR.IN", "runuser -u nobody -- vandrel"},
      {{"/AREQ2"}, "REQ2.IN", "runuser -u nobody -- vandrel /AREQ2"},
  };
  for (const Case& c : cases) {
    Installation bbs;
    bbs.write_setup(SetupFile{});
    bbs.write(c.request_file, request("Q1AAA", "hello"));
    bbs.write("REQDIR.OUT", "an earlier reply\r\n");
    for (const auto& entry : fs::recursive_directory_iterator(bbs.root()))
      ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(bbs.root().c_str(), kNobody, kNobody), 0);
    std::map<std::string, std::string> before = tree_snapshot(bbs.root());

    RunResult r = bbs.run(c.args);
    EXPECT_EQ(r.exit_status, 77) << c.command;
    EXPECT_EQ(r.out, "") << c.command;
    EXPECT_TRUE(r.err.starts_with("vandrel: ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("belongs to nobody"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with(": " + c.command + "\n")) << r.err;
    EXPECT_EQ(tree_snapshot(bbs.root()), before) << c.command << ": nothing written, nothing deleted";

    // The command words write nothing and still answer.
    RunResult version = bbs.run({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_NE(version.out, "");
  }
}

}  // namespace
}  // namespace vandrel::testing
