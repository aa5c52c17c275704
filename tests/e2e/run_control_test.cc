// The program's start and end through the real executable: file names from
// the command tail, the quiet end, the closing sequence, the logs, the setup
// error and the abort with its error log record.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

namespace fs = std::filesystem;

// Starts the real executable in an installation folder and judges it by its exit status, its
// output and the files it leaves. A test writes the setup and a request file, runs the program,
// then reads the replies and logs back, with the clock masked where a text carries the time. The
// request file shows how a run ended: it is gone after a completed run and still there after an
// abort or a setup error. The last group of tests changes single lines of the setup file and reads
// the effect off the replies.
std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders are listed along with files, and names are relative to the root, so comparing two
    // sets shows a new or missing entry of either sort but not a changed content.
    names.insert(fs::relative(entry.path(), root).string());
  }
  return names;
}

// The whole reply to a request that is not understood. Callers give the subject in capitals, as
// the program writes it back, and the address without an @ part if the request had none.
std::string not_recognized(std::string_view address, std::string_view subject) {
  return crlf({"SP " + std::string(address) + " < REQDIR", "Not recognized > " + std::string(subject),
               "REQFIL@Q5ZZZ has found a message from you we cannot process ", "",
               "  Possibly your request is not formatted properly, please try again",
               "  or use REQDIR for files and directories available. ", "", kSignature, "", "/EX"});
}

class RunControl : public ::testing::Test {
 protected:
  void SetUp() override { bbs.write_setup(SetupFile{}); }
  Installation bbs;
};

// The text after /A replaces REQDIR as the base of both names, in either letter case, and the word
// X before it is passed over. Without /A the program tries REQDIR.IN first and then REQDIR.
TEST_F(RunControl, CommandTailChoosesRequestAndReplyFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string request_file;  // as written to disk
    std::string reply_file;
  } cases[] = {
      {{}, "REQDIR.IN", "REQDIR.OUT"},
      {{"/AREQ2"}, "REQ2.IN", "REQ2.OUT"},
      {{"X", "/AREQ2"}, "REQ2.IN", "REQ2.OUT"},
      {{"/areq2"}, "REQ2.IN", "REQ2.OUT"},
      {{}, "REQDIR", "REQDIR.OUT"},  // REQDIR.IN missing: REQDIR is read
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, so a reply left by one case cannot satisfy the check of the
    // next.
    Installation one;
    one.write_setup(SetupFile{});
    one.write(c.request_file, request("Q1AAA", "hello"));
    RunResult r = one.run(c.args);
    EXPECT_EQ(r.exit_status, 0) << c.request_file;
    EXPECT_EQ(one.read(c.reply_file), not_recognized("Q1AAA@Q9BBS.#RGN.ST.CTY", "HELLO"))
        << c.request_file;
    EXPECT_FALSE(one.exists(c.request_file)) << c.request_file << " is deleted at the end";
  }
}

TEST_F(RunControl, NoRequestFileIsAQuietEnd) {
  // A bare /A names no file, and the run must end as quietly as one without arguments.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"/A"}, {"/AREQ2"}}) {
    std::set<std::string> before = files_below(bbs.root());
    RunResult r = bbs.run(args);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files_below(bbs.root()), before) << "nothing is created";
  }
}

TEST_F(RunControl, EmptyRequestFileRunsTheClosingSequenceAtOnce) {
  bbs.write("REQDIR.IN", "");
  RunResult r = bbs.run();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  EXPECT_FALSE(bbs.exists("REQDIR.OUT"));
  EXPECT_FALSE(bbs.exists("HOME/INPUT.TXT")) << "logs holding only their header are pruned";
  EXPECT_FALSE(bbs.exists("HOME/VANDACT.LOG"));
  EXPECT_FALSE(bbs.exists("ERROR.LOG"));
  std::string out = mask_clock(r.out);
  EXPECT_NE(out.find("SRV>:Vandrel V2.12F processing begun, Mem = "), std::string::npos) << out;
  EXPECT_NE(out.find("SRV>:Vandrel V2.12F processing ended  , Mem = "), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no escape sequences off a terminal";
  EXPECT_EQ(out.find('\a'), std::string::npos) << "no bell off a terminal";
}

TEST_F(RunControl, ActivityLogGetsARecordPerRequestAndSurvives) {
  bbs.write("REQDIR.IN", request("Q1AAA", "hello") + request("Q2BBB", "x y", ""));
  RunResult r = bbs.run();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(mask_clock(bbs.read("HOME/VANDACT.LOG")),
            crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >MM-DD-YYYY HH:MM:SS", "",
                  "MM-DD-YYYY HH:MM:SS  Q1AAA@Q9BBS.#RGN.ST.CTY HELLO ** Not recognized **", kRule,
                  "MM-DD-YYYY HH:MM:SS  Q2BBB X Y ** Not recognized **", kRule}));
  EXPECT_FALSE(bbs.exists("HOME/INPUT.TXT"));
  EXPECT_NE(mask_clock(r.out).find(
                "SRV>:MM-DD-YYYY HH:MM:SS  Q2BBB X Y ** Not recognized **"),
            std::string::npos)
      << r.out;

  // A later run adds to the log and leaves its header alone.
  bbs.write("REQDIR.IN", request("Q3CCC", "z", ""));
  bbs.run();
  std::string log = mask_clock(bbs.read("HOME/VANDACT.LOG"));
  // The first and the last match are at the same place only if the header occurs once.
  EXPECT_EQ(log.find("VANDACT log >"), log.rfind("VANDACT log >"));
  EXPECT_NE(log.find("Q3CCC Z ** Not recognized **"), std::string::npos);
}

TEST_F(RunControl, LongBbsCallKeepsInputLog) {
  SetupFile setup;
  // The header is 24 + 30 characters and three line ends, 60 bytes. With the usual five-letter
  // call, which appears twice in it, it is 8 bytes shorter, and a log of 52 bytes is deleted.
  setup.bbs_call = "Q5ZZZ-123";  // the header alone is then 60 bytes or more
  bbs.write_setup(setup);
  bbs.write("REQDIR.IN", "");
  bbs.run();
  EXPECT_EQ(mask_clock(bbs.read("HOME/INPUT.TXT")),
            crlf({"SP Q5ZZZ-123 < Q5ZZZ-123", "INPUT log >MM-DD-YYYY HH:MM:SS", ""}));
}

TEST_F(RunControl, BrokenSetupFileGivesTheSetupError) {
  const std::string message =
      "*** Vandrel ERROR *** Can't find setup file, have you run Vandset.EXE ? \n";
  SetupFile too_many;
  // One more than the 50 areas that a setup file may hold.
  for (int i = 1; i <= 51; ++i) too_many.directory_lines.push_back("~ A" + std::to_string(i) + " ~ a/ ~ x");
  SetupFile fifty_one_counted;
  fifty_one_counted.directory_lines = {"~ A ~ a/ ~ x"};
  fifty_one_counted.count = "51";
  SetupFile bad_line;
  bad_line.directory_lines = {"~ DOCS ~ docs/ ~"};
  struct Case {
    const char* name;
    std::string content;  // empty: no setup file at all
  } cases[] = {
      {"missing", ""},
      {"too few lines", crlf({"REQDIR", "Q5ZZZ", "", ""})},
      {"51 directories", too_many.text()},
      {"count above the lines there are", fifty_one_counted.text()},
      {"directory line without a description", bad_line.text()},
  };
  for (const Case& c : cases) {
    Installation one;
    // Installation writes no setup file of its own, so skipping this step is what makes the
    // missing case.
    if (!c.content.empty()) one.write("VANDCONF.CFG", c.content);
    one.write("REQDIR.IN", request("Q1AAA", "hello"));
    RunResult r = one.run();
    EXPECT_EQ(r.exit_status, 0) << c.name;
    EXPECT_EQ(r.out, message) << c.name;
    EXPECT_TRUE(one.exists("REQDIR.IN")) << c.name;
    EXPECT_FALSE(one.exists("ERROR.LOG")) << c.name;
    EXPECT_FALSE(one.exists("REQDIR.OUT")) << c.name;
  }
}

TEST_F(RunControl, TruncatedMessageAbortsWithAnErrorLogRecord) {
  // The second message has no end line. The first is complete and gets its reply before the abort.
  bbs.write("REQDIR.IN", request("Q1AAA", "hello", "") + crlf({"SP REQDIR < Q2BBB x", "w"}));
  for (int run = 1; run <= 2; ++run) {
    RunResult r = bbs.run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find("*** Vandrel ***  Execution ERROR, program aborting \n"
                         "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 62"),
              std::string::npos)
        << r.out;
  }
  // The fourth line repeats the last activity of the run. The first run has just answered Q1AAA,
  // so it holds that text padded with 40 spaces; the second run starts at the broken message and
  // has none, so the line is empty.
  auto record = [](const std::string& activity) {
    return crlf({"*** Vandrel *** Execution error )",
                 "Type of error > Check ERROR.DOC or, Contact Tamsk with this number > 62", "  Subject > W",
                 activity, kRule});
  };
  // The second run takes the file up after the message the first answered.
  EXPECT_EQ(mask_clock(bbs.read("ERROR.LOG")),
            record("MM-DD-YYYY HH:MM:SS  Q1AAA HELLO ** Not recognized **" + std::string(40, ' ')) + record(""))
      << "two runs, two records";
  EXPECT_TRUE(bbs.exists("REQDIR.IN")) << "an aborted run keeps its request file";
  EXPECT_EQ(bbs.read("REQDIR.OUT"), not_recognized("Q1AAA", "HELLO"))
      << "replies written before the abort stay, and are not written again";
}

TEST_F(RunControl, InstallationWithLowerCaseNamesWorks) {
  Installation lower;
  SetupFile setup;
  // The setup spells the folder with a capital and a backslash while the disk has it in lower
  // case, so the program must match names without regard to case and accept the DOS separator.
  setup.vandhome_dir = "Home\\";
  lower.write("vandconf.cfg", setup.text());
  lower.make_folder("home");
  lower.write("reqdir.in", request("Q1AAA", "hello"));
  lower.write("home/vandact.log", crlf({"SP Q5ZZZ < REQDIR", "VANDACT log >old", ""}));
  RunResult r = lower.run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(lower.exists("reqdir.in"));
  EXPECT_EQ(lower.read("REQDIR.OUT"), not_recognized("Q1AAA@Q9BBS.#RGN.ST.CTY", "HELLO"));
  EXPECT_NE(lower.read("home/vandact.log").find("HELLO ** Not recognized **"), std::string::npos)
      << "the existing log of another spelling is used";
  EXPECT_FALSE(lower.exists("home/VANDACT.LOG"));
}

TEST_F(RunControl, LogThatCannotBeCreatedIsAnUncaughtError) {
  SetupFile setup;
  // Without its log folder the program fails before it can take up a request. Unlike the abort on
  // a truncated message, this ends with a status other than 0 and leaves no ERROR.LOG.
  setup.vandhome_dir = "/nonexistent-vandrel-home/";
  bbs.write_setup(setup);
  bbs.write("REQDIR.IN", request("Q1AAA", "hello"));
  RunResult r = bbs.run();
  EXPECT_NE(r.exit_status, 0);
  EXPECT_NE(r.err.find("vandrel: error 76"), std::string::npos) << r.err;
  EXPECT_TRUE(bbs.exists("REQDIR.IN"));
  EXPECT_FALSE(bbs.exists("ERROR.LOG"));
}

TEST_F(RunControl, RequestTextIsShownWithoutControlCharacters) {
  bbs.write("REQDIR.IN", request("Q1AAA", "evil \x1b[2J\a subject", ""));
  RunResult r = bbs.run();
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\a'), std::string::npos);
  EXPECT_NE(r.out.find("EVIL .[2J. SUBJECT"), std::string::npos) << r.out;
  EXPECT_NE(bbs.read("REQDIR.OUT").find("Not recognized > EVIL \x1b[2J\a SUBJECT"), std::string::npos)
      << "files get the text unchanged";
}

}  // namespace
}  // namespace vandrel::testing

namespace vandrel::testing {
namespace {

// Values below 500 and an empty line give 500, and 2K is not taken as 2000, which would list the
// big file. The limit itself is allowed: a file of 2000 bytes is listed at 2000 and left out at
// 1999.
TEST(SetupBounds, FileSizeLimitIsAtLeast500) {
  struct Case {
    const char* line9;
    const char* limit_shown;  // nullptr: the big file is listed
  } cases[] = {{"", " 500"}, {"0", " 500"}, {"499", " 500"}, {"500", " 500"}, {"2K", " 500"},
               {"2000", nullptr}, {"1999", " 1999"}};
  for (const Case& c : cases) {
    Installation bbs;
    SetupFile setup;
    setup.max_file_size = c.line9;
    setup.directory_lines = {"~ DOCS ~ docs/ ~ Manuals"};
    bbs.write_setup(setup);
    bbs.write("docs/BIG.DAT", std::string(2000, 'x'));
    bbs.write("docs/SMALL.DAT", "x");
    bbs.write("REQDIR.IN", request("Q1AAA", "W DOCS"));
    ASSERT_EQ(bbs.run().exit_status, 0) << c.line9;
    std::string out = bbs.read("REQDIR.OUT");
    if (c.limit_shown) {
      // The count of 1 also shows that SMALL.DAT was not left out.
      EXPECT_NE(out.find(std::string("1 files over the Q5ZZZ filesize limit of ") + c.limit_shown +
                         " were not included"),
                std::string::npos)
          << "line 9 '" << c.line9 << "':\n" << out;
    } else {
      EXPECT_NE(out.find("BIG.DAT      2000"), std::string::npos) << out;
    }
  }
}

TEST(SetupBounds, PartSizeIsAtLeast100) {
  struct Case {
    const char* line10;
    bool break_before_second_row;  // rows of 60: 120 > 100, but not > 150
  } cases[] = {{"", true}, {"100", true}, {"50", true}, {"150", false}};
  for (const Case& c : cases) {
    Installation bbs;
    SetupFile setup;
    setup.default_part_size = c.line10;
    // A row is a name column of 10 characters and the description of 50, which gives the 60 used
    // in the cases.
    setup.directory_lines = {"~ A ~ a/ ~ " + std::string(50, 'a'), "~ B ~ b/ ~ " + std::string(50, 'b')};
    bbs.write_setup(setup);
    bbs.write("REQDIR.IN", request("Q1AAA", "W"));
    ASSERT_EQ(bbs.run().exit_status, 0) << c.line10;
    std::string out = bbs.read("REQDIR.OUT");
    EXPECT_EQ(out.find("Continued in Vandpart # 2") != std::string::npos, c.break_before_second_row)
        << "line 10 '" << c.line10 << "'";
  }
}

TEST(SetupBounds, DirectoryCountReadsTheWholePartOfItsNumber) {
  struct Case {
    const char* count;
    std::vector<std::string> rows;
  } cases[] = {{"", {}}, {"0", {}}, {"2.9", {"A         one", "B         two"}}, {"-1", {}}};
  for (const Case& c : cases) {
    Installation bbs;
    SetupFile setup;
    setup.directory_lines = {"~ A ~ a/ ~ one", "~ B ~ b/ ~ two", "~ C ~ c/ ~ three"};
    setup.count = c.count;
    std::string text = setup.text();
    // This text has just 13 lines, with the count on the last one, so no directory line follows
    // it.
    if (std::string(c.count).empty()) {
      // Line 13 empty and the file ending right after it.
      text = crlf({"REQDIR", "Q5ZZZ", "", "", "", "", "", "", "50000", "2000", "HOME/", "", ""});
    }
    bbs.write("VANDCONF.CFG", text);
    bbs.make_folder("HOME");
    bbs.write("REQDIR.IN", request("Q1AAA", "W"));
    ASSERT_EQ(bbs.run().exit_status, 0) << c.count;
    std::string out = bbs.read("REQDIR.OUT");
    std::string expected_rows = crlf(c.rows);
    // Each of the two heading lines is 21 characters and a line end, so 46 skips both and the text
    // starts at the first row.
    std::string after_heading = out.substr(out.find("DBNAME    DESCRIPTION\r\n========  ===========\r\n") + 46);
    // The empty line and the signature must follow the expected rows at once, so an extra area
    // fails the test as well as a missing one.
    EXPECT_TRUE(after_heading.starts_with(expected_rows + "\r\n" + std::string(kSignature)))
        << "count '" << c.count << "':\n" << out;
  }
}

}  // namespace
}  // namespace vandrel::testing
