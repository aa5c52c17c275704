// Listing patterns and area words that try to leave the file areas, through
// the real executable: parent folders in both spellings, roots, drives, a
// UNC path, the upload folder as a way out, control bytes; beside them the
// paths below the area that a pattern may name. Sentinel files
// stand outside the area (in the installation folder, in the parent of the
// area, in a sibling area and on a mapped drive); none of them, nor any
// file of /etc, may ever appear in a reply. Also names with control bytes
// inside an area, which are no DOS names and never listed, and a setup
// file of 50 areas with descriptions of 1,000 characters.

#include <gtest/gtest.h>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

const char* const kSentinel = "ZZTOP";          // the sentinel files' name
const char* const kSecret = "TOPSECRETBYTES";   // and their content

class HostilePatterns : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupFile setup;
    setup.max_file_size = "2000000";
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals", "~ NEXT ~ areas/next/ ~ Next door"};
    bbs.write_setup(setup);
    bbs.write("areas/docs/README.TXT", "read me");
    bbs.write("areas/docs/UPL/NEW.ZIP", "new");
    bbs.write("areas/docs/INDEX", crlf({"README.TXT  read me first"}));
    // A folder of the area's own, which a pattern may name.
    bbs.write("areas/docs/UPL/x/DEEP.TXT", "deep");
    for (const char* folder : {"", "areas/", "areas/next/", "drive_c/"}) {
      bbs.write(std::string(folder) + kSentinel + ".TXT", kSecret);
    }
    // And the sentinel's name as an INDEX outside the area, for the
    // listings that send an index in their place.
    bbs.write("areas/INDEX", kSecret);
  }

  // The reply file after one run over `subjects`, one message each.
  std::string replies_to(const std::vector<std::string>& subjects) {
    std::string requests;
    for (const std::string& subject : subjects) requests += request("Q1AAA", subject);
    bbs.write("REQDIR.IN", requests);
    RunResult r = bbs.run({}, {{"VANDREL_DRIVE_C", (bbs.root() / "drive_c").string()}});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_FALSE(bbs.exists("REQDIR.IN"));
    EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
    return bbs.read("REQDIR.OUT");
  }

  Installation bbs;
};

TEST_F(HostilePatterns, NoPatternReachesAFileOutsideTheArea) {
  // A backslash from the pattern's second character on asks for the area's
  // upload folder, whatever stands in front of it; what follows it is a
  // path below the upload folder, whose `..` may step back into the area
  // itself but never above it. A slash separates folders too. Every other
  // pattern here finds nothing.
  enum Listed { kNothing, kUploadFolder, kAreaUnderMarker, kArea, kSubfolder, kSubfolderUnderMarker };
  struct Case {
    const char* pattern;
    Listed listed;
  } cases[] = {
      {"..\\*.*", kUploadFolder}, {"..\\", kUploadFolder}, {"C:\\*.*", kUploadFolder},
      {"...\\*.*", kUploadFolder}, {"..\\..\\*.*", kAreaUnderMarker}, {"UPL\\..\\*.*", kAreaUnderMarker},
      {"UPL/../*.*", kArea}, {"UPL\\X\\*.*", kSubfolderUnderMarker}, {"UPL/x/*.*", kSubfolder},
      {"..", kNothing}, {"../*", kNothing}, {"../", kNothing}, {"../*.*", kNothing},
      {"..\\..\\..\\*.*", kNothing}, {"../../*", kNothing}, {"/etc/*", kNothing}, {"/ETC/*.*", kNothing},
      {"/*.*", kNothing}, {"\\*.*", kNothing}, {"C:*.*", kNothing}, {"C:", kNothing},
      {"\\\\host\\share\\*", kNothing}, {"//host/share/*", kNothing}, {"UPL\\..\\..\\*.*", kNothing},
      {"UPL/../../*.*", kNothing}, {"UPL/X/../../../*.*", kNothing}, {"UPL\\X\\..\\..\\..\\*.*", kNothing},
      {"UPL\\..", kNothing}, {"X\\..\\..\\NEXT\\*.*", kNothing}, {"*.*\\..\\..", kNothing},
      {"..\\NEXT\\*.*", kNothing}, {"..\\..\\areas\\next\\*.*", kNothing},
      {"..\\..\\..\\NEXT\\*.*", kNothing}, {"%2e%2e/*", kNothing}, {"A\x01*.*", kNothing},
      {"\x1b[2J*.*", kNothing}, {"*.*\x7f", kNothing}, {"Z*.*/..", kNothing}, {"./../*", kNothing},
      {"UPL/C:/*.*", kNothing}, {"X\\D:\\*.*", kNothing}, {"X\\/etc/*", kNothing},
  };
  for (const Case& c : cases) {
    bbs.write("REQDIR.OUT", "");
    std::string reply = replies_to({std::string("W DOCS ") + c.pattern});
    EXPECT_EQ(reply.find(kSentinel + std::string(".TXT")), std::string::npos) << c.pattern;
    EXPECT_EQ(reply.find(kSecret), std::string::npos) << c.pattern;
    for (const char* etc_file : {"PASSWD", "SHADOW", "HOSTS", "FSTAB", "GROUP"}) {
      EXPECT_EQ(reply.find(etc_file), std::string::npos) << c.pattern << ": " << etc_file;
    }
    if (c.listed == kNothing) {
      EXPECT_NE(reply.find("No files were found that matched"), std::string::npos) << c.pattern << reply;
      continue;
    }
    bool marked = c.listed == kUploadFolder || c.listed == kAreaUnderMarker || c.listed == kSubfolderUnderMarker;
    const char* heading = marked ? "Files available in the DOCS\\UPL\\ Directory" : "Files available in the DOCS Directory";
    EXPECT_NE(reply.find(heading), std::string::npos) << c.pattern << reply;
    const char* const files[] = {"NEW.ZIP", "README.TXT", "DEEP.TXT"};
    const char* shown = c.listed == kUploadFolder ? "NEW.ZIP"
                        : c.listed == kAreaUnderMarker || c.listed == kArea ? "README.TXT"
                                                                             : "DEEP.TXT";
    for (const char* file : files) {
      EXPECT_EQ(reply.find(file) != std::string::npos, file == shown) << c.pattern << ": " << file;
    }
  }
}

TEST_F(HostilePatterns, AreaWordsAndPhrasesThatNamePathsReadNothingOutside) {
  // Area words that name a folder instead of an area get the catalogue;
  // a search phrase is text, never a path.
  std::string replies = replies_to({"W .. *.*", "W ../ *", "W ..\\NEXT", "W /etc *", "W C:\\ *.*",
                                    "W areas/next/ *.*", "W \\\\host\\share", "FIND ../ZZTOP",
                                    "INDEX ..\\INDEX", "FIND TOPSECRET"});
  EXPECT_EQ(replies.find(kSentinel + std::string(".TXT")), std::string::npos);
  EXPECT_EQ(replies.find(kSecret), std::string::npos);
  EXPECT_EQ(replies.find("Files available in the"), std::string::npos);
  EXPECT_EQ(replies.find("PASSWD"), std::string::npos);
}

TEST_F(HostilePatterns, NamesWithControlBytesAreNeverListed) {
  for (const char* name : {"A\x01" "B.TXT", "\x1b[2J.TXT", "TAB\tX.TXT", "DEL\x7f.TXT", "NL\nX.TXT",
                           "CR\rX.TXT", "HI\xff.TXT"}) {
    bbs.write(std::string("areas/docs/") + name, "x");
  }
  std::string replies = replies_to({"W DOCS", "W DOCS *.TXT", "W DOCS ?*.*"});
  EXPECT_NE(replies.find("README.TXT"), std::string::npos);
  for (const char* control : {"\x01", "\x1b", "\t", "\x7f", "NL", "CR", "TAB", "DEL"}) {
    EXPECT_EQ(replies.find(control), std::string::npos) << "a name holding " << control[0];
  }
  // 0xFF is a valid character of a DOS name: that file is listed, upper-cased as it stands.
  EXPECT_NE(replies.find("HI\xff.TXT"), std::string::npos);
}

TEST(HostileSetup, FiftyAreasWithDescriptionsOfAThousandCharacters) {
  Installation bbs;
  SetupFile setup;
  for (int i = 1; i <= 50; ++i) {
    std::string desc(1000, static_cast<char>('a' + i % 26));
    setup.directory_lines.push_back("~ AREA" + std::to_string(i) + " ~ areas/a" + std::to_string(i) +
                                    "/ ~ " + desc);
    bbs.write("areas/a" + std::to_string(i) + "/INDEX", crlf({"FILE" + std::to_string(i) + ".TXT packet"}));
  }
  bbs.write_setup(setup);
  bbs.write("REQDIR.IN", request("Q1AAA", "w") + request("Q1AAA", "find packet") +
                             request("Q1AAA", "w area50"));
  RunResult r = bbs.run();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(bbs.exists("REQDIR.IN"));
  std::string replies = bbs.read("REQDIR.OUT");
  for (int i = 1; i <= 50; ++i) {
    std::string row = "AREA" + std::to_string(i);
    row += std::string(10 - row.size(), ' ') + std::string(1000, static_cast<char>('a' + i % 26));
    EXPECT_NE(replies.find(row + "\r\n"), std::string::npos) << "catalogue row " << i;
    EXPECT_NE(replies.find("FILE" + std::to_string(i) + ".TXT packet"), std::string::npos)
        << "search of area " << i;
  }
  EXPECT_NE(replies.find("Files available in the AREA50"), std::string::npos);

  // One area more is the setup error.
  setup.directory_lines.push_back("~ AREA51 ~ areas/a51/ ~ one too many");
  bbs.write_setup(setup);
  bbs.write("REQDIR.IN", request("Q1AAA", "w"));
  r = bbs.run();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("Can't find setup file"), std::string::npos) << r.out;
  EXPECT_TRUE(bbs.exists("REQDIR.IN"));
}

}  // namespace
}  // namespace vandrel::testing
