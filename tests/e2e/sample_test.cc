// The sample installation in examples/sample, which the README's first
// command runs: it must stay sound, and every one of its requests must get
// the answer it stands for.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/installation.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

class Sample : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(VANDREL_SOURCE_DIR) / "examples/sample", bbs.root(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    env["VANDREL_DRIVE_D"] = (bbs.root() / "drive_d").string();
  }
  Installation bbs;
  std::map<std::string, std::string> env;
};

// The sample runs without a callsign database, which the check notes (and
// names the socket or pipe it looked for, which differ by host).
TEST_F(Sample, PassesTheCheck) {
  env["SAMAPI_DIR"] = (bbs.root().parent_path() / "sockets").string();
  RunResult r = bbs.run({"--check"}, env);
  EXPECT_EQ(r.exit_status, 0);
  const std::string note = "callsign database: note: none answers on multiplex number 153 (";
  const std::string verdict = "\nNo problems found.\n";
  EXPECT_TRUE(r.out.starts_with(note) && r.out.ends_with(verdict) &&
              r.out.find('\n') == r.out.size() - verdict.size())
      << r.out;
}

TEST_F(Sample, AnswersEveryRequestWithItsKind) {
  RunResult r = bbs.run({}, env);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  const char* outcomes[] = {
      " W ** OK **",
      " W DOCS ** OK **",
      " W PACKET *.ZIP ** OK **",
      " W PACKET UPL ** OK **",
      " FIND PACKET RADIO ** OK **",
      " INFO ** OK **",
      " W PROGS ** OK **",
      " W GAMES ** Invalid directory ",
      " HELP ** Not recognized **",
  };
  for (const char* outcome : outcomes) {
    EXPECT_NE(r.out.find(outcome), std::string::npos) << outcome << " in\n" << r.out;
  }
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  std::string replies = bbs.read("REQDIR.OUT");
  for (const char* line : {"Accepted > W DOCS\r\n", "README.TXT   40", "Accepted > W PACKET UPL\r\n",
                           "NEWNODE.ZIP  62", "Accepted > Information\r\n",
                           "Tip: send W to REQDIR for the list of our file areas.\r\n"}) {
    EXPECT_NE(replies.find(line), std::string::npos) << line;
  }
  std::string held = bbs.read("3000.OUT");
  EXPECT_NE(held.find("Accepted > W PROGS\r\n"), std::string::npos) << "the #NTH. line holds";
  EXPECT_NE(held.find("LOGBOOK.ZIP  45"), std::string::npos);
}

TEST(SampleCallbook, ImportsWhole) {
  Installation bbs;
  std::string csv = (fs::path(VANDREL_SOURCE_DIR) / "examples/callbook.csv").string();
  RunResult r = bbs.run_program(CALLBOOKD_EXE, {"import", "--db", "callbook.db", csv});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("callbook.db: 6 call signs"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vandrel::testing
