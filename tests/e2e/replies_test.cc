// Replies through the real executable: the not-recognized reply, the hold
// files and part sizes of VANDPART.CFG, the catalogue split into parts, the
// trailer block and the rotation of ROTATE.TRL over several runs.

#include <gtest/gtest.h>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

// The home address in replies to requests made without naming one.
const std::string kHome = "Q9BBS.#RGN.ST.CTY";

// The whole reply to an unknown request. The subject must be passed in upper case, as the reply
// shows it. No trailer block stands before the signature, unlike in the catalogue.
std::vector<std::string> not_recognized_lines(const std::string& address, const std::string& subject) {
  return {"SP " + address + " < REQDIR", "Not recognized > " + subject,
          "REQFIL@Q5ZZZ has found a message from you we cannot process ", "",
          "  Possibly your request is not formatted properly, please try again",
          "  or use REQDIR for files and directories available. ", "", std::string(kSignature), "", "/EX"};
}

// Areas whose catalogue rows have the given counted lengths (10 + description).
std::vector<std::string> areas_with_rows(const std::vector<int>& row_lengths) {
  // A length of 50 gives a description of 40 letters, the other 10 being the name column. Lengths
  // under 10 would turn negative and then into a huge string size. Each area has its own letter,
  // so a row that is lost or out of place shows in the comparison.
  std::vector<std::string> lines;
  for (size_t i = 0; i < row_lengths.size(); ++i) {
    std::string desc(row_lengths[i] - 10, static_cast<char>('a' + i));
    lines.push_back("~ AREA" + std::to_string(i + 1) + " ~ areas/a" + std::to_string(i + 1) + "/ ~ " + desc);
  }
  return lines;
}

// The catalogue reply to `subject` with part breaks before the given rows
// (counted from 1) and an empty trailer block.
std::string catalogue_reply(const std::string& address, const std::string& subject,
                            const std::vector<int>& row_lengths, const std::vector<size_t>& breaks_before) {
  // The rows must come from the same lengths as areas_with_rows(), since names and letters are
  // rebuilt here by the same rule.
  std::vector<std::string> lines = {"SP " + address + " < REQDIR", "Accepted > " + subject,
                                    "Databases available from REQDIR@Q5ZZZ on MM-DD-YYYY at HH:MM:SS",
                                    "========  ===========", "DBNAME    DESCRIPTION", "========  ==========="};
  int part = 1;
  for (size_t i = 0; i < row_lengths.size(); ++i) {
    // Breaks count rows from 1, the loop from 0. A break ends the running message with /EX and
    // opens a new one with its own address line. The first part carries no number, so the first
    // break announces part 2.
    if (std::find(breaks_before.begin(), breaks_before.end(), i + 1) != breaks_before.end()) {
      ++part;
      lines.insert(lines.end(), {"", "Continued in Vandpart # " + std::to_string(part), "/EX",
                                 "SP " + address + " < REQDIR",
                                 "Vandpart # " + std::to_string(part) + " > " + subject,
                                 "Continued from Vandpart # " + std::to_string(part - 1), ""});
    }
    // The name is padded to 10 columns, which makes the whole row exactly as long as its entry in
    // row_lengths.
    std::string name = "AREA" + std::to_string(i + 1);
    lines.push_back(name + std::string(10 - name.size(), ' ') +
                    std::string(row_lengths[i] - 10, static_cast<char>('a' + i)));
  }
  lines.insert(lines.end(), {"", std::string(kSignature), "", "/EX"});
  return crlf(lines);
}

// Tests built on a table of cases make an installation for each case instead of using this one, so
// that files from one case don't reach the next.
class Replies : public ::testing::Test {
 protected:
  Installation bbs;
};

TEST_F(Replies, NotRecognizedReplyGoesToTheReplyFileOrTheHoldFile) {
  bbs.write_setup(SetupFile{});
  // A HOLD line sends the replies for its destination to a file named after the part size, here
  // 3000.OUT.
  bbs.write("VANDPART.CFG", crlf({"Q7XXX 3000 HOLD"}));
  // FINDER begins with a known command but is not one. The empty home of the third request gives a
  // reply address without an "@" part.
  bbs.write("REQDIR.IN", request("Q1AAA", "hello there") + request("Q2BBB", "FINDER", "Q7XXX") +
                             request("Q3CCC", "x", ""));
  ASSERT_EQ(bbs.run().exit_status, 0);
  // REQDIR.OUT holds the first and third replies in the order of the requests, with nothing of the
  // second, which went to the hold file.
  std::vector<std::string> first = not_recognized_lines("Q1AAA@" + kHome, "HELLO THERE");
  std::vector<std::string> third = not_recognized_lines("Q3CCC", "X");
  first.insert(first.end(), third.begin(), third.end());
  EXPECT_EQ(bbs.read("REQDIR.OUT"), crlf(first));
  EXPECT_EQ(bbs.read("3000.OUT"), crlf(not_recognized_lines("Q2BBB@Q7XXX", "FINDER")));
  std::string log = bbs.read("HOME/VANDACT.LOG");
  EXPECT_NE(log.find("Q2BBB@Q7XXX FINDER ** Not recognized **"), std::string::npos) << log;
}

TEST_F(Replies, CatalogueSplitsWhenTheCountExceedsThePartSize) {
  // Part size 100: rows of 50 and 50 reach it exactly (no break), the third
  // row breaks; 60 and 30 bring the new part to 90 and the sixth breaks again.
  const std::vector<int> rows = {50, 50, 40, 60, 30, 30};
  // The row that causes a break is not counted in the part it opens. After the break before row 3
  // the count restarts at 0, rows 4 and 5 bring it to 90, and row 6 would make 120. Were the 40 of
  // row 3 counted, the break would fall before row 5.
  SetupFile setup;
  setup.default_part_size = "100";
  setup.directory_lines = areas_with_rows(rows);
  bbs.write_setup(setup);
  bbs.write("REQDIR.IN", request("Q1AAA", "w"));
  ASSERT_EQ(bbs.run().exit_status, 0);
  EXPECT_EQ(mask_clock(bbs.read("REQDIR.OUT")), catalogue_reply("Q1AAA@" + kHome, "W", rows, {3, 6}));
  EXPECT_EQ(bbs.read("HOME/LIST.TRL"), "") << "a missing trailer file is created empty";
  EXPECT_TRUE(bbs.exists("HOME/VANDREL.TRL"));
  EXPECT_FALSE(bbs.exists("HOME/WHAT.TRL")) << "only the trailer file the reply uses is made";
  EXPECT_FALSE(bbs.exists("HOME/ROTATE.TRL")) << "the rotation file is never created";
}

TEST_F(Replies, PartSettingsFollowTheFirstMatchingLine) {
  // Eight rows of 600 counted characters: the part size shows in where the
  // catalogue breaks.
  const std::vector<int> rows(8, 600);
  SetupFile setup;
  setup.directory_lines = areas_with_rows(rows);
  bbs.write_setup(setup);  // default part size 2000
  // The order of the lines decides. Q9BBS.#RGN.ST.CTY contains the keys of three of them and gets
  // the first, 3000 HOLD. Q7XXX.ST.CTY gets 2500 from .CTY, and a request without a home gets the
  // LOCAL line.
  bbs.write("VANDPART.CFG", crlf({"; part sizes by destination", "#RGN. 3000 HOLD", ".CTY 2500 *2",
                                  "Q9BBS 2000", "LOCAL 5000"}));
  // The breaks follow from rows of 600. With 2000, row 4 would make 2400, so it breaks; rows 5 to
  // 7 count 1800 and row 8 breaks again. With 2500 the break comes at row 5 (3000), with 3000 at
  // row 6 (3600), as reaching the size exactly is allowed. With 5000 all eight rows fit, at 4800.
  struct Case {
    std::string call, home;
    std::string file;
    std::vector<size_t> breaks;
  } cases[] = {
      {"Q1AAA", "Q9BBS.#RGN.ST.CTY", "3000.OUT", {6}},
      {"Q2BBB", "Q7XXX.ST.CTY", "REQDIR.OUT", {5}},
      {"Q3CCC", "Q9BBS", "REQDIR.OUT", {4, 8}},
      {"Q4DDD", "", "REQDIR.OUT", {}},
      {"user", "example.com", "REQDIR.OUT", {4, 8}},  // matches no line: the defaults
  };
  std::string requests;
  for (const Case& c : cases) requests += request(c.call, "W", c.home);
  bbs.write("REQDIR.IN", requests);
  ASSERT_EQ(bbs.run().exit_status, 0);
  std::string expected_out;
  // Replies bound for REQDIR.OUT are joined in request order and compared as one text; the held
  // reply is compared with its own file.
  for (const Case& c : cases) {
    std::string address = c.home.empty() ? c.call : c.call + "@" + c.home;
    std::string reply = catalogue_reply(address, "W", rows, c.breaks);
    if (c.file == "REQDIR.OUT") {
      expected_out += reply;
    } else {
      EXPECT_EQ(mask_clock(bbs.read(c.file)), reply) << c.call;
    }
  }
  EXPECT_EQ(mask_clock(bbs.read("REQDIR.OUT")), expected_out);
}

TEST_F(Replies, SettingsFileQuirks) {
  const std::vector<int> rows(8, 600);
  SetupFile setup;
  setup.directory_lines = areas_with_rows(rows);
  // Set explicitly because the cases depend on it: 2000 gives the breaks before rows 4 and 8, and
  // the name of the hold file 2000.OUT.
  setup.default_part_size = "2000";
  // All cases send one request without a home, which a LOCAL line would match. Where LOCAL 5000
  // stands second, its use would show as a catalogue without breaks, so the expected breaks prove
  // that the line above it matched first.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // The file named by the part size when the matching line says HOLD, in either case of letters,
    // and REQDIR.OUT otherwise.
    std::string file;
    std::vector<size_t> breaks;
  } cases[] = {
      {"an empty line matches everything", {"", "LOCAL 5000"}, "REQDIR.OUT", {4, 8}},
      {"a line without a blank matches everything", {"Q9BBS 5000", "2500"}, "REQDIR.OUT", {5}},
      {"a line starting with a blank has the empty key", {" 3000 hold", "LOCAL 5000"}, "3000.OUT", {6}},
      {"LOCAL HOLD uses the default part size", {"LOCAL HOLD"}, "2000.OUT", {4, 8}},
      {"a factor alone keeps the default part size", {"*2"}, "REQDIR.OUT", {4, 8}},
  };
  for (const Case& c : cases) {
    Installation one;
    one.write_setup(setup);
    one.write("VANDPART.CFG", crlf(c.lines));
    one.write("REQDIR.IN", request("Q4DDD", "W", ""));
    ASSERT_EQ(one.run().exit_status, 0) << c.name;
    EXPECT_EQ(mask_clock(one.read(c.file)), catalogue_reply("Q4DDD", "W", rows, c.breaks)) << c.name;
  }
}

TEST_F(Replies, RotationAdvancesOneLinePerReplyAcrossRuns) {
  bbs.write_setup(SetupFile{});
  bbs.write("HOME/ROTATE.TRL", crlf({" 2   ", "first", "second", "third"}));
  std::vector<std::string> seen, counters;
  for (int run = 0; run < 4; ++run) {
    bbs.write("REQDIR.IN", request("Q1AAA", "w"));
    bbs.run();
    std::string out = bbs.read("REQDIR.OUT");
    // Emptied so that the next round reads the reply of its own run alone.
    bbs.write("REQDIR.OUT", "");
    // The rotating line stands right before the signature line.
    std::string tail = "\r\n" + std::string(kSignature) + "\r\n\r\n/EX\r\n";
    // Must stop the test on failure: the subtraction in the next statement needs a reply at least
    // as long as the tail.
    ASSERT_TRUE(out.ends_with(tail)) << out;
    std::string before = out.substr(0, out.size() - tail.size());
    // What follows the last line end before the tail is the rotating line.
    seen.push_back(before.substr(before.rfind("\r\n") + 2));
    std::string file = bbs.read("HOME/ROTATE.TRL");
    counters.push_back(file.substr(0, file.find("\r\n")));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third", "first"}));
  // Each value is read after its reply, so it names the line for the next one. The field stays
  // five characters wide.
  EXPECT_EQ(counters, (std::vector<std::string>{" 3   ", " 4   ", " 2   ", " 3   "}));
  EXPECT_TRUE(bbs.read("HOME/ROTATE.TRL").ends_with("first\r\nsecond\r\nthird\r\n"));
}

TEST_F(Replies, RotationCounterEdgeCases) {
  struct Case {
    const char* name;
    std::string file;
    std::string line;        // the rotating line of the reply; "-" for none
    // The whole file is compared, so a rewrite that changed the width of the counter line or
    // touched the lines below it would fail.
    std::string file_after;  // ROTATE.TRL after the reply
  } cases[] = {
      {"too narrow a counter never changes", crlf({"3", "a", "b", "c"}), "b", crlf({"3", "a", "b", "c"})},
      {"counter 0 uses line 2", crlf({"0   ", "a", "b"}), "a", crlf({" 3  ", "a", "b"})},
      {"no number uses line 2", crlf({"x   ", "a", "b"}), "a", crlf({" 3  ", "a", "b"})},
      {"counter 1 uses line 2", crlf({"1   ", "a", "b"}), "a", crlf({" 2  ", "a", "b"})},
      {"line 2 is the last line", crlf({"0   ", "a"}), "a", crlf({" 2  ", "a"})},
      {"beyond the end gives the last non-empty line", crlf({"9   ", "a", "b", ""}), "b", crlf({" 2  ", "a", "b", ""})},
      {"an empty line gives the line before", crlf({"3   ", "a", "", "c"}), "a", crlf({" 4  ", "a", "", "c"})},
      {"only the counter line gives nothing", crlf({" 2  "}), "-", crlf({" 2  "})},
      {"an empty file gives nothing", "", "-", ""},
  };
  for (const Case& c : cases) {
    Installation one;
    one.write_setup(SetupFile{});
    one.write("HOME/ROTATE.TRL", c.file);
    one.write("REQDIR.IN", request("Q1AAA", "w"));
    ASSERT_EQ(one.run().exit_status, 0) << c.name;
    std::string out = one.read("REQDIR.OUT");
    // The empty line before the block is part of the ending. With "-" the signature follows it
    // directly, which shows that no empty rotating line was written.
    std::string ending = c.line == "-" ? "\r\n\r\n" + std::string(kSignature) + "\r\n\r\n/EX\r\n"
                                       : "\r\n\r\n" + c.line + "\r\n" + std::string(kSignature) + "\r\n\r\n/EX\r\n";
    EXPECT_TRUE(out.ends_with(ending)) << c.name << ":\n" << out;
    EXPECT_EQ(one.read("HOME/ROTATE.TRL"), c.file_after) << c.name;
  }
}

// The text loses its last byte and then gets a CR LF. "abcd" becomes "abc" and a line end;
// "Thanks" with CR LF keeps the CR and gets a second one. With an end-of-file mark the mark is the
// byte lost, so the text's own line end survives and the added one makes an empty line.
TEST_F(Replies, FixedTrailerTextLosesItsLastByte) {
  struct Case {
    const char* name;
    std::string trl;
    std::string block;  // what stands between the empty line and the signature
  } cases[] = {
      {"3 bytes count for nothing", "abc", ""},
      {"4 bytes give their first 3", "abcd", "abc\r\n"},
      {"a final line end leaves a lone CR", "Thanks\r\n", "Thanks\r\r\n"},
      {"an end-of-file mark gives an empty line", "Thanks\r\n\x1a", "Thanks\r\n\r\n"},
  };
  for (const Case& c : cases) {
    Installation one;
    one.write_setup(SetupFile{});
    one.write("HOME/VANDREL.TRL", c.trl);
    // The catalogue's own trailer text comes first, then an empty line, then the fixed text.
    // Giving it content here pins down that order.
    one.write("HOME/LIST.TRL", crlf({"73 de sysop"}));
    one.write("REQDIR.IN", request("Q1AAA", "w"));
    ASSERT_EQ(one.run().exit_status, 0) << c.name;
    std::string expected_end = "73 de sysop\r\n\r\n" + c.block + std::string(kSignature) + "\r\n\r\n/EX\r\n";
    EXPECT_TRUE(one.read("REQDIR.OUT").ends_with(expected_end)) << c.name << ":\n" << one.read("REQDIR.OUT");
  }
}

// The catalogue follows the apology in the same message, under a first line that says "Invalid
// directory" in place of "Accepted". The area set up as "Packet" is listed in upper case.
TEST_F(Replies, InvalidAreaGetsTheApologyAndTheCatalogue) {
  SetupFile setup;
  setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals", "~ Packet ~ areas/p/ ~ Packet radio"};
  bbs.write_setup(setup);
  bbs.write("REQDIR.IN", request("Q1AAA", "w xyz"));
  ASSERT_EQ(bbs.run().exit_status, 0);
  EXPECT_EQ(mask_clock(bbs.read("REQDIR.OUT")),
            crlf({"SP Q1AAA@" + kHome + " < REQDIR", "Invalid directory > W XYZ",
                  "You have not selected a valid directory, select from the following",
                  "Databases available from REQDIR@Q5ZZZ on MM-DD-YYYY at HH:MM:SS", "========  ===========",
                  "DBNAME    DESCRIPTION", "========  ===========", "DOCS      Manuals", "PACKET    Packet radio",
                  "", std::string(kSignature), "", "/EX"}));
  // The two blanks before the closing asterisks belong to the log text and must match exactly.
  EXPECT_NE(bbs.read("HOME/VANDACT.LOG").find("W XYZ ** Invalid directory  **"), std::string::npos);
}

}  // namespace
}  // namespace vandrel::testing
