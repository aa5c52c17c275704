/*
 * Checks how one settings line is matched against an address and read into a part size, a file
 * size limit and a hold flag, and how a hold file gets its name from the part size.
 */
#include "reply/message_settings.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// A line that is empty, or starts with a blank or straight with a value, matches whatever the
// address. A lower-case key matches an upper-case address, but not the other way round. The factor
// multiplies max_file_size: *1.5 gives 1500. HOLD counts even inside a longer word, as in xHOLDx.
TEST(SettingsLine, KeysMatchByTheAddressRules) {
  struct Case {
    const char* line;
    const char* address;
    bool matches;
    float part_size;
    float filesize_limit;  // with max_file_size 1000
    bool hold;
  } cases[] = {
      {"; part sizes by destination", "Q1AAA", false, 0, 0, false},
      {"  ;comment", "Q1AAA", false, 0, 0, false},
      {"#RGN. 3000 HOLD", "Q1AAA@Q9BBS.#RGN.ST.CTY", true, 3000, 0, true},
      {"#RGN. 3000 HOLD", "Q1AAA@Q9BBS", false, 0, 0, false},
      {".CTY 2500 *2", "Q2BBB@Q7XXX.ST.CTY", true, 2500, 2000, false},
      {".CTY 2500 *2", "user@example.com", false, 0, 0, false},
      {"Q9BBS 2000", "Q1AAA@Q9BBS", true, 2000, 0, false},
      {"Q9BBS 2000", "Q1AAA@Q9BBS.#RGN.ST.CTY", false, 0, 0, false},
      {"LOCAL 5000", "Q1AAA", true, 5000, 0, false},
      {"LOCAL 5000", "Q1AAA@Q9BBS.LOCAL", true, 5000, 0, false},
      {"LOCAL 5000", "Q1AAA@Q9.X", false, 0, 0, false},
      {"q9bbs 2000", "Q1AAA@Q9BBS", true, 2000, 0, false},
      {"Q9BBS 2000", "q1aaa@q9bbs", false, 0, 0, false},
      {"", "Q1AAA", true, 0, 0, false},
      {"3000", "Q1AAA@ANY.WHERE", true, 3000, 0, false},
      {"*2", "Q1AAA", true, 0, 2000, false},
      {" 1500 hold *1.5", "Q1AAA", true, 1500, 1500, true},
      {" WORD 1500", "Q1AAA", true, 0, 0, false},
      {"LOCAL HOLD", "Q1AAA", true, 0, 0, true},
      {"xHOLDx 100", "Q1AAA@XHOLDX", true, 100, 0, true},
      {"Q9BBS 2000 *0", "Q1AAA@Q9BBS", true, 2000, 0, false},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case, so a line that does not match must leave the zeros and no
    // hold.
    MessageSettings settings;
    bool matched = apply_settings_line(c.line, c.address, 1000, settings);
    EXPECT_EQ(matched, c.matches) << "'" << c.line << "' for " << c.address;
    EXPECT_FLOAT_EQ(settings.PartSize, c.part_size) << "'" << c.line << "' for " << c.address;
    EXPECT_FLOAT_EQ(settings.FilesizeLimit, c.filesize_limit) << "'" << c.line << "' for " << c.address;
    EXPECT_EQ(settings.HoldReply, c.hold) << "'" << c.line << "' for " << c.address;
  }
}

// The size is rounded to the nearest whole number, halves to the even one: 2000.5 gives 2000 but
// 2001.5 gives 2002.
TEST(HoldFile, IsNamedAfterThePartSizeInDigits) {
  EXPECT_EQ(hold_file_name(3000), "3000.OUT");
  EXPECT_EQ(hold_file_name(2000.5f), "2000.OUT");
  EXPECT_EQ(hold_file_name(2001.5f), "2002.OUT");
  EXPECT_EQ(hold_file_name(1234.7f), "1235.OUT");
}

}  // namespace
}  // namespace vandrel
