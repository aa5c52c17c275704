// The information reply through the real executable: VANDREL.REP sent
// whole and closed with LIST.TRL, or the not-found reply.

#include <gtest/gtest.h>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

const std::string kHeader = "SP Q1AAA@Q9BBS.#RGN.ST.CTY < REQDIR";

class InformationReply : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs.write_setup(SetupFile{});
    bbs.write("HOME/LIST.TRL", crlf({"-- list trailer --"}));
    bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
  }
  Installation bbs;
};

TEST_F(InformationReply, SendsTheInformationFileWhole) {
  // Lines ended every way, an empty line and a line longer than the part
  // size all come out as lines of their own in one part.
  SetupFile setup;
  setup.default_part_size = "100";
  bbs.write_setup(setup);
  const std::string long_line(150, 'L');
  bbs.write("HOME/VANDREL.REP", "Welcome to REQDIR\r\n\r\nSend W for the areas\nlone CR\r" + long_line + "\r\nlast");
  bbs.write("REQDIR.IN", request("Q1AAA", "info"));
  ASSERT_EQ(bbs.run().exit_status, 0);
  EXPECT_EQ(bbs.read("REQDIR.OUT"),
            crlf({kHeader, "Accepted > Information", "Welcome to REQDIR", "", "Send W for the areas", "lone CR",
                  long_line, "last", "-- list trailer --", "", std::string(kSignature), "", "/EX"}));
  EXPECT_NE(bbs.read("HOME/VANDACT.LOG").find("OK"), std::string::npos);
}

TEST_F(InformationReply, AnEmptyInformationFileGivesOnlyTheSubjectLine) {
  bbs.write("HOME/VANDREL.REP", "");
  bbs.write("REQDIR.IN", request("Q1AAA", "I"));
  ASSERT_EQ(bbs.run().exit_status, 0);
  EXPECT_EQ(bbs.read("REQDIR.OUT"), crlf({kHeader, "Accepted > Information", "-- list trailer --", "",
                                          std::string(kSignature), "", "/EX"}));
}

TEST_F(InformationReply, WithoutTheFileTheSysopIsExcused) {
  bbs.write("REQDIR.IN", request("Q1AAA", "INFORMATION please"));
  ASSERT_EQ(bbs.run().exit_status, 0);
  EXPECT_EQ(bbs.read("REQDIR.OUT"),
            crlf({kHeader, "File not found > Information",
                  "The sysop has not provided the information file at this time", "-- list trailer --", "",
                  std::string(kSignature), "", "/EX"}));
  EXPECT_NE(bbs.read("HOME/VANDACT.LOG").find("File not found"), std::string::npos)
      << bbs.read("HOME/VANDACT.LOG");
}

}  // namespace
}  // namespace vandrel::testing
