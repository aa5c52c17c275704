// Names that the directory search finds as a file while another entry of
// the same upper-cased name (a folder, a named pipe) stands beside it: the
// file is the one every later step uses (its size in a listing, its text as
// an INDEX, an information file, the request file), and no run aborts over
// the clash.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

// Both tests send as Q1AAA and give request() no home address, so the expected reply goes to the
// default home shown here.
const std::string kHeader = "SP Q1AAA@Q9BBS.#RGN.ST.CTY < REQDIR";
// The date and time are spelled in letters because the reply is compared after mask_clock() has
// put these letters in place of the real digits.
const std::string kAt = " Directory at Q5ZZZ on MM-DD-YYYY at HH:MM:SS";

// One listing entry of 20 characters: the name padded to 13, the size, then blanks. cell("A.ZIP",
// 2) is A.ZIP, 8 blanks, the digit 2 and 6 blanks. A name over 13 characters or a size over 7
// digits would wrap the unsigned subtraction, and the string constructor would throw.
std::string cell(const std::string& name, size_t size) {
  std::string text = name + std::string(13 - name.size(), ' ') + std::to_string(size);
  return text + std::string(20 - text.size(), ' ');
}

// Takes its own copy of the lines, puts the address line in front and the closing block behind, so
// a case spells out just what lies between them.
std::vector<std::string> with_trailer(std::vector<std::string> lines, const char* trailer) {
  lines.insert(lines.begin(), kHeader);
  lines.insert(lines.end(), {trailer, "", std::string(kSignature), "", "/EX"});
  return lines;
}

// Windows file systems hold no two names that differ only in case: the
// clashes are made on Linux, for the Linux build.
bool linux_build_under_test() { return std::getenv("VANDREL_TEST_EXE") == nullptr; }

// One clash and its expected reply. lay_out runs after the setup, the trailer files and the area's
// folder are in place, and adds the clashing names.
struct ClashCase {
  const char* name;
  std::function<void(const Installation&)> lay_out;
  const char* subject;
  std::vector<std::string> reply;  // between the header and the trailer
  const char* trailer = "-- what trailer --";
};

TEST(NameClash, TheFileBesideAFolderOfTheSameNameIsTheOneUsed) {
  if (!linux_build_under_test()) GTEST_SKIP() << "needs the Linux build";
  const std::string listed = "Files available in the Files" + kAt;
  const std::vector<ClashCase> cases = {
      {"a folder of the exact spelling beside a file",
       [](const Installation& bbs) {
         // Only the file has 10 bytes, so the size in the expected cell shows which of the two
         // entries was measured.
         bbs.write("areas/files/readme.txt", std::string(10, 'r'));
         bbs.make_folder("areas/files/README.TXT");
       },
       "W FILES", {"Accepted > W FILES", listed, "", cell("README.TXT", 10)}},
      {"a pattern that finds the file",
       [](const Installation& bbs) {
         bbs.write("areas/files/readme.txt", std::string(10, 'r'));
         bbs.make_folder("areas/files/README.TXT");
         // A second match proves that the folder adds no entry of its own: the line holds exactly
         // two cells, A.TXT before README.TXT.
         bbs.write("areas/files/A.TXT", "a");
       },
       "W FILES *.TXT", {"Accepted > W FILES *.TXT", listed, "", cell("A.TXT", 1) + cell("README.TXT", 10)}},
      {"a folder of a third spelling, first in byte order",
       [](const Installation& bbs) {
         // Neither spelling is the upper-case one. "R" (0x52) sorts before "r" (0x72), so taking
         // the first name in byte order would pick the folder.
         bbs.write("areas/files/readme.txt", std::string(12, 'r'));
         bbs.make_folder("areas/files/Readme.txt");
       },
       "W FILES", {"Accepted > W FILES", listed, "", cell("README.TXT", 12)}},
      {"a named pipe of the exact spelling",
       [](const Installation& bbs) {
         bbs.write("areas/files/readme.txt", std::string(11, 'r'));
         // Opening a pipe for reading blocks until a writer comes, so a run that opened this one
         // would hang. A failed ASSERT leaves just this lambda; the loop below still runs the
         // program.
         ASSERT_EQ(::mkfifo((bbs.root() / "areas/files/README.TXT").c_str(), 0644), 0);
       },
       "W FILES", {"Accepted > W FILES", listed, "", cell("README.TXT", 11)}},
      {"in a folder below the area",
       [](const Installation& bbs) {
         bbs.write("areas/files/sub/readme.txt", std::string(13, 'r'));
         bbs.make_folder("areas/files/sub/README.TXT");
       },
       "W FILES SUB/", {"Accepted > W FILES SUB/", listed, "", cell("README.TXT", 13)}},
      {"an INDEX sent in place of a long listing",
       [](const Installation& bbs) {
         // F1 to F199 and the index file make 200 files, enough to have the listing replaced by
         // the text of the INDEX.
         for (int i = 1; i <= 199; ++i) bbs.write("areas/files/F" + std::to_string(i), "x");
         bbs.write("areas/files/index", crlf({"the index file"}));
         bbs.make_folder("areas/files/INDEX");
       },
       "W FILES",
       {"Accepted > W FILES", "This directory listing was too long, we have sent an INDEX if available",
        "the index file"}},
      {"an INDEX searched",
       [](const Installation& bbs) {
         // The reply can hold this line only if the search read the file and not the folder. The
         // phrase matches without regard to case.
         bbs.write("areas/files/index", crlf({"PKT.ZIP packet radio"}));
         bbs.make_folder("areas/files/INDEX");
       },
       "FIND PACKET",
       {"Accepted >FIND PACKET", "A search of the database indexes at Q5ZZZ on MM-DD-YYYY at HH:MM:SS",
        "for { PACKET } found the following ", "", "In the database  Files             Description ",
        "PKT.ZIP packet radio"}},
      {"the information file",
       [](const Installation& bbs) {
         // This reply ends with the text of LIST.TRL, so the case overrides the default trailer.
         bbs.write("HOME/vandrel.rep", crlf({"about this BBS"}));
         bbs.make_folder("HOME/VANDREL.REP");
       },
       "I", {"Accepted > Information", "about this BBS"}, "-- list trailer --"},
  };
  // Each case gets an installation of its own, so the clashing names of one case can't turn up in
  // the listing of the next.
  for (const ClashCase& c : cases) {
    SCOPED_TRACE(c.name);
    Installation bbs;
    SetupFile setup;
    setup.directory_lines = {"~ Files ~ areas/files/ ~ Files"};
    bbs.write_setup(setup);
    // The two trailer files differ in text, so the comparison also shows which of them the reply
    // took.
    bbs.write("HOME/LIST.TRL", crlf({"-- list trailer --"}));
    bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
    bbs.make_folder("areas/files");
    c.lay_out(bbs);
    bbs.write("REQDIR.IN", request("Q1AAA", c.subject));
    RunResult result = bbs.run();
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // An aborted run ends with status 0 too. That no ERROR.LOG exists and the request file is gone
    // tells a completed run from an abort.
    EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
    EXPECT_FALSE(bbs.exists("REQDIR.IN"));
    EXPECT_EQ(mask_clock(bbs.read("REQDIR.OUT")), crlf(with_trailer(c.reply, c.trailer)));
  }
}

TEST(NameClash, ARequestFileBesideAFolderOfItsNameIsAnsweredAndDeleted) {
  if (!linux_build_under_test()) GTEST_SKIP() << "needs the Linux build";
  Installation bbs;
  SetupFile setup;
  setup.directory_lines = {"~ Files ~ areas/files/ ~ Files"};
  bbs.write_setup(setup);
  bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
  bbs.write("areas/files/A.ZIP", "aa");
  // The folder takes the exact spelling, the file the lower-case one: the program has to read past
  // the folder to find its requests.
  bbs.make_folder("REQDIR.IN");
  bbs.write("reqdir.in", request("Q1AAA", "W FILES"));
  RunResult result = bbs.run();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
  // The deletion must reach the file that was read, under its own spelling, and leave the folder
  // of the other spelling standing.
  EXPECT_FALSE(bbs.exists("reqdir.in"));
  EXPECT_TRUE(std::filesystem::is_directory(bbs.root() / "REQDIR.IN"));
  EXPECT_EQ(mask_clock(bbs.read("REQDIR.OUT")),
            crlf(with_trailer({"Accepted > W FILES", "Files available in the Files" + kAt, "", cell("A.ZIP", 2)},
                              "-- what trailer --")));
}

}  // namespace
}  // namespace vandrel::testing
