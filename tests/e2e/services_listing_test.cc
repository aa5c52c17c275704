// Directory listings through the real executable: patterns, the upload
// folder, folders below the area, the containment of the search in the
// area, files over the size limit, the four columns, parts, and the
// oversize listings that send the area's INDEX in their place.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

// Opens the reply and, in listings that are split, each follow-on part as well, so the expected
// texts repeat it after an "/EX".
const std::string kHeader = "SP Q1AAA@Q9BBS.#RGN.ST.CTY < REQDIR";
// The date and time stand as the letters mask_clock leaves in a reply. The leading blank lets this
// follow either the area's description or the "\UPL\" marker.
const std::string kAt = " Directory at Q5ZZZ on MM-DD-YYYY at HH:MM:SS";

// The end of a finished listing reply, once only, after the last part. It expects the text of
// WHAT.TRL; install() gives LIST.TRL another text, so a reply closed with the wrong trailer fails
// the comparison.
std::vector<std::string> with_trailer(std::vector<std::string> lines) {
  lines.insert(lines.end(), {"-- what trailer --", "", std::string(kSignature), "", "/EX"});
  return lines;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cell of a file of `size` bytes: the name in 13 columns, the size, and
// blanks to 20.
std::string cell(const std::string& name, size_t size) {
  // The name may have at most 13 characters and name plus size at most 20: the subtractions are
  // unsigned, and a longer text would wrap to a huge count of blanks. A-1.ZIP of 7 bytes gives 7
  // characters, 6 blanks, "7" and 6 more blanks.
  std::string text = name + std::string(13 - name.size(), ' ') + std::to_string(size);
  return text + std::string(20 - text.size(), ' ');
}

// The names F001 to F<count>, the files of the large listings.
std::vector<std::string> numbered_names(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char name[16];  // room for any int, so that the compiler sees no cut
    std::snprintf(name, sizeof name, "F%03d", i);
    names.push_back(name);
  }
  return names;
}

// The rows of a listing of one-byte files, four cells each, cut to 79.
std::vector<std::string> rows_of(const std::vector<std::string>& names) {
  std::vector<std::string> rows;
  std::string row;
  for (size_t i = 0; i < names.size(); ++i) {
    row += cell(names[i], 1);
    // Four cells make 80 characters, and the cut to 79 takes only a blank here because the sizes
    // have one digit. Eleven names give two rows of 79 and a last one of three cells.
    if (i % 4 == 3) {
      rows.push_back(row.substr(0, 79));
      row.clear();
    }
  }
  // A short last row is at most 60 characters, so it needs no cut and keeps the blanks that fill
  // its last cell.
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// Each test gets its own installation, calls install() for the setup, trailers and areas, puts
// files in an area, and then compares the whole of reply_to() with the expected lines. install()
// may be called again to change the limits in mid-test; files already written to the areas stay.
class Listing : public ::testing::Test {
 protected:
  void install(const std::string& max_file_size = "2000000", const std::string& part_size = "2000") {
    SetupFile setup;
    setup.max_file_size = max_file_size;
    setup.default_part_size = part_size;
    // Each line gives an area its request name, its folder and the description shown in headings.
    // The Other area lies beside Files, so that a search which left areas/files would have
    // SECRET.TXT to find.
    setup.directory_lines = {"~ Files ~ areas/files/ ~ Files", "~ Many ~ areas/many/ ~ Many files",
                             "~ Other ~ areas/other/ ~ Next door"};
    bbs.write_setup(setup);
    bbs.write("HOME/LIST.TRL", crlf({"-- list trailer --"}));
    bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
    bbs.write("areas/other/SECRET.TXT", "next door");
  }

  // The default size of one byte is the one rows_of() assumes; files of another size need their
  // cells built with cell().
  void files_in(const std::string& folder, const std::vector<std::string>& names, size_t size = 1) {
    for (const std::string& name : names) bbs.write(folder + "/" + name, std::string(size, 'x'));
  }

  // Returns all of REQDIR.OUT, not just the newest reply. A test that asks twice empties that file
  // first, so that the earlier reply cannot enter the comparison.
  std::string reply_to(const std::string& subject) {
    bbs.write("REQDIR.IN", request("Q1AAA", subject));
    RunResult result = bbs.run();
    // A non-fatal check, because gtest's ASSERT macros need a function that returns void. The test
    // goes on to compare whatever was written.
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return mask_clock(bbs.read("REQDIR.OUT"));
  }

  // Searches the whole log, so after several requests in one test a match shows only that at least
  // one of them got this status.
  bool logged(const std::string& status) {
    return bbs.read("HOME/VANDACT.LOG").find(status) != std::string::npos;
  }

  // The four kinds of file the small listings hold, in areas/files.
  void small_area() {
    bbs.write("areas/files/README.TXT", std::string(1234, 'r'));
    // Written in lower case but expected as PKT.ZIP, and expected to match the pattern *.ZIP.
    bbs.write("areas/files/pkt.zip", std::string(10, 'p'));
    bbs.write("areas/files/A-1.ZIP", std::string(7, 'a'));
    // An empty file is still an entry, shown with size 0.
    bbs.write("areas/files/NOTES", "");
    bbs.make_folder("areas/files/SUB.ZIP");  // a folder never takes part
    // No expected listing holds this name, not even the one without a pattern.
    bbs.write("areas/files/.HIDDEN", "x");
    bbs.write("areas/files/UPL/NEW.ZIP", std::string(300, 'n'));
    bbs.write("areas/files/UPL/NEW.TXT", std::string(30, 't'));
  }

  Installation bbs;
};

// The cells are expected in order of name, not in the order small_area() writes the files.
// README.TXT is the fourth cell, so it loses its last blank: 60 + 19 = 79. The files in UPL do not
// appear, and the request in lower case is echoed in capitals.
TEST_F(Listing, WithoutAPatternEveryFileOfTheAreaIsListed) {
  install();
  small_area();
  EXPECT_EQ(reply_to("w files"),
            crlf(with_trailer({kHeader, "Accepted > W FILES", "Files available in the Files" + kAt, "",
                               cell("A-1.ZIP", 7) + cell("NOTES", 0) + cell("PKT.ZIP", 10) +
                                   cell("README.TXT", 1234).substr(0, 19)})));
  EXPECT_TRUE(logged("OK"));
}

// The folder SUB.ZIP fits this pattern too, so its absence shows that folders are left out by kind
// and not by name.
TEST_F(Listing, APatternFiltersTheFiles) {
  install();
  small_area();
  EXPECT_EQ(reply_to("W FILES *.ZIP"),
            crlf(with_trailer({kHeader, "Accepted > W FILES *.ZIP", "Files available in the Files" + kAt, "",
                               cell("A-1.ZIP", 7) + cell("PKT.ZIP", 10)})));
}

TEST_F(Listing, TheUploadFolderIsListedByUplOrABackslash) {
  install();
  small_area();
  const std::string upload_heading = "Files available in the Files\\UPL\\" + kAt;
  EXPECT_EQ(reply_to("W FILES UPL"),
            crlf(with_trailer({kHeader, "Accepted > W FILES UPL", upload_heading, "",
                               cell("NEW.TXT", 30) + cell("NEW.ZIP", 300)})));
  // Empties the first reply, so that the comparison below sees only the second one.
  bbs.write("REQDIR.OUT", "");
  EXPECT_EQ(reply_to("W FILES UPL\\*.ZIP"), crlf(with_trailer({kHeader, "Accepted > W FILES UPL\\*.ZIP",
                                                               upload_heading, "", cell("NEW.ZIP", 300)})));
}

TEST_F(Listing, APatternThatLeavesTheAreaFindsNothing) {
  install();
  small_area();
  // The ways out tried here are stepping back past the area through the upload folder, directly,
  // and with slashes through UPL, then a pattern starting at the root, and one with a drive
  // letter. Each must get the ordinary none-found reply, whose last line carries no "\UPL\" marker
  // even for the pattern with backslashes.
  const char* patterns[] = {"X\\..\\..\\OTHER\\*.*", "../OTHER/*.*", "\\*.*", "C:*.*", "UPL/../../OTHER/*.*"};
  for (const char* pattern : patterns) {
    bbs.write("REQDIR.OUT", "");
    std::string subject = std::string("W FILES ") + pattern;
    EXPECT_EQ(reply_to(subject),
              crlf(with_trailer({kHeader, "Accepted > " + subject,
                                 "No files were found that matched your search criteria of " + subject,
                                 "in the Files" + kAt})))
        << pattern;
  }
  EXPECT_TRUE(logged("None found"));
}

TEST_F(Listing, APatternMayNameAFolderBelowTheArea) {
  // A slash separates folders as a backslash does, but only a backslash
  // (from the second character on) asks for the upload folder and shows
  // its marker; `..` steps back by name, never above the area.
  install();
  small_area();
  bbs.write("areas/files/sub/DEEP.ZIP", std::string(5, 'd'));
  bbs.write("areas/files/sub/DEEP.TXT", std::string(6, 'd'));
  // The files in sub and in UPL/sub have different names, so the row of a reply tells which of the
  // two folders was searched.
  bbs.write("areas/files/UPL/sub/UP.ZIP", std::string(8, 'u'));
  bbs.write("areas/files/UPL/B/B.ZIP", std::string(9, 'b'));
  const std::string area = "Files available in the Files" + kAt;
  const std::string upload = "Files available in the Files\\UPL\\" + kAt;
  const std::string area_zips = cell("A-1.ZIP", 7) + cell("PKT.ZIP", 10);
  struct Case {
    const char* pattern;
    std::string heading;
    std::string row;
  } cases[] = {
      {"UPL/*.*", area, cell("NEW.TXT", 30) + cell("NEW.ZIP", 300)},
      {"SUB/*.ZIP", area, cell("DEEP.ZIP", 5)},
      {"SUB/", area, cell("DEEP.TXT", 6) + cell("DEEP.ZIP", 5)},
      {"UPL/../*.ZIP", area, area_zips},
      {"./SUB/./*.TXT", area, cell("DEEP.TXT", 6)},
      {"UPL\\..\\*.ZIP", upload, area_zips},
      {"..\\..\\*.ZIP", upload, area_zips},
      {"UPL\\SUB\\*.ZIP", upload, cell("UP.ZIP", 8)},
      {"A\\B\\*.ZIP", upload, cell("B.ZIP", 9)},
      {"X\\SUB\\..\\*.ZIP", upload, cell("NEW.ZIP", 300)},
      {"UPL/SUB/../../SUB/DEEP.*", area, cell("DEEP.TXT", 6) + cell("DEEP.ZIP", 5)},
  };
  for (const Case& c : cases) {
    bbs.write("REQDIR.OUT", "");
    std::string subject = std::string("W FILES ") + c.pattern;
    EXPECT_EQ(reply_to(subject), crlf(with_trailer({kHeader, "Accepted > " + subject, c.heading, "", c.row})))
        << c.pattern;
  }
}

TEST_F(Listing, DotDotStepsBackOnlyOutOfAFolderThatIsThere) {
  // A path is walked folder by folder, as on any system: a `..` leaves a
  // folder that must be there, in any case of its name, and a file of that
  // name is no folder.
  const std::string area = "Files available in the Many" + kAt;
  const std::string upload = "Files available in the Many\\UPL\\" + kAt;
  const std::string area_zips = cell("AREA.ZIP", 4);
  struct Case {
    const char* pattern;
    const char* folder;  // made in the area before the run; a file when it ends in ".F"
    std::string heading;  // empty: the none-found reply
    std::string row;
  } cases[] = {
      {"UPL\\..\\*.ZIP", nullptr, "", ""},
      {"UPL/../*.ZIP", nullptr, "", ""},
      {"SUBDIR/../*.*", nullptr, "", ""},
      {"UPL\\SUB\\..\\*.ZIP", "UPL", "", ""},
      {"UPL/SUB/../*.ZIP", "UPL", "", ""},
      {"SUBDIR/../*.*", "SUBDIR.F", "", ""},
      {"UPL\\..\\*.ZIP", "UPL", upload, area_zips},
      {"UPL/../*.ZIP", "upl", area, area_zips},
      {"SUBDIR/../*.*", "SUBDIR", area, area_zips},
      {"UPL\\SUB\\..\\*.ZIP", "UPL/sub", upload, cell("UP.ZIP", 2)},
      {"UPL/SUB/../*.ZIP", "UPL/SUB", area, cell("UP.ZIP", 2)},
  };
  for (const Case& c : cases) {
    install();
    std::filesystem::remove_all(bbs.root() / "areas/many");
    bbs.write("areas/many/AREA.ZIP", "area");
    std::string folder = c.folder ? c.folder : "";
    if (folder.ends_with(".F")) {
      bbs.write("areas/many/" + folder.substr(0, folder.size() - 2), "a file");
    } else if (!folder.empty()) {
      bbs.make_folder("areas/many/" + folder);
      bbs.write("areas/many/" + folder.substr(0, folder.find('/')) + "/UP.ZIP", "up");
    }
    bbs.write("REQDIR.OUT", "");
    std::string subject = std::string("W MANY ") + c.pattern;
    std::vector<std::string> body = {"No files were found that matched your search criteria of " + subject,
                                     "in the Many" + kAt};
    if (!c.heading.empty()) body = {c.heading, "", c.row};
    EXPECT_EQ(reply_to(subject), crlf(with_trailer(joined({kHeader, "Accepted > " + subject}, body))))
        << c.pattern << " with " << folder;
  }
}

TEST_F(Listing, AfterDotDotTheIndexIsTheListedFoldersOwn) {
  install("2000000", "10000");  // a part size that holds every row
  files_in("areas/many", numbered_names(199));
  bbs.write("areas/many/INDEX", crlf({"area index"}));
  bbs.write("areas/many/SUB/INDEX", crlf({"sub index"}));
  bbs.write("areas/many/UPL/INDEX", crlf({"upload index"}));
  for (const char* pattern : {"SUB/../*.*", "UPL\\..\\*.*"}) {
    bbs.write("REQDIR.OUT", "");
    const std::string subject = std::string("W MANY ") + pattern;
    EXPECT_EQ(reply_to(subject),
              crlf(with_trailer({kHeader, "Accepted > " + subject,
                                 "This directory listing was too long, we have sent an INDEX if available",
                                 "area index"})))
        << pattern;
  }
  // The pointer to the index over files too large is the listed folder's too.
  install("500");
  bbs.write("areas/files/BIG.ZIP", std::string(900, 'b'));
  bbs.write("areas/files/SMALL.ZIP", "s");
  bbs.write("areas/files/SUB/INDEX", crlf({"sub index"}));
  const std::string over = "1 files over the Q5ZZZ filesize limit of  500 were not included";
  for (bool area_index : {false, true}) {
    if (area_index) bbs.write("areas/files/INDEX", crlf({"area index"}));
    bbs.write("REQDIR.OUT", "");
    std::vector<std::string> head = {kHeader, "Accepted > W FILES SUB/../*.ZIP", "Files available in the Files" + kAt,
                                     over};
    if (area_index) head.push_back("Request an index from REQFIL@Q5ZZZ Subject D FILES INDEX");
    EXPECT_EQ(reply_to("W FILES SUB/../*.ZIP"), crlf(with_trailer(joined(head, {"", cell("SMALL.ZIP", 1)}))))
        << (area_index ? "with" : "without") << " the area's INDEX";
  }
}

TEST_F(Listing, AFolderBelowTheAreaShowsItsOwnIndexAndItsPatternInFollowOnParts) {
  install("2000000", "150");
  files_in("areas/many/SUB", numbered_names(6));
  bbs.make_folder("areas/many/UPL");  // the `..` steps back out of it
  // The follow-on part names the pattern as rewritten, `..` and all.
  std::vector<std::string> rows = rows_of(numbered_names(6));
  EXPECT_EQ(reply_to("W MANY X\\..\\SUB\\*.*"),
            crlf(with_trailer({kHeader, "Accepted > W MANY X\\..\\SUB\\*.*",
                               "Files available in the Many\\UPL\\" + kAt, "", "", "Continued in Vandpart # 2", "/EX",
                               kHeader, "Vandpart # 2 > MANY ..\\SUB\\*.*", "Continued from Vandpart # 1", "",
                               rows[0], rows[1]})));
  bbs.write("REQDIR.OUT", "");
  install("2000000", "10000");
  files_in("areas/many/SUB", numbered_names(199));
  bbs.write("areas/many/INDEX", crlf({"area index"}));
  bbs.write("areas/many/SUB/INDEX", crlf({"sub index"}));
  EXPECT_EQ(reply_to("W MANY SUB/*.*"),
            crlf(with_trailer({kHeader, "Accepted > W MANY SUB/*.*",
                               "This directory listing was too long, we have sent an INDEX if available",
                               "sub index"})));
}

TEST_F(Listing, TheSysopsLinksInsideAnAreaAreFollowedAndDotDotStepsBackByName) {
  // The upload folder is a link to another disk, whose parent holds files
  // of its own: `UPL\..` is the area, not the link's parent.
  install();
  small_area();
  // small_area() made UPL a real folder, which must go before a link can take its name.
  std::filesystem::remove_all(bbs.root() / "areas/files/UPL");
  bbs.write("disk2/uploads/FAR.ZIP", std::string(4, 'f'));
  // This file would turn up in the second reply if `..` were resolved through the link, since
  // disk2 is the parent of the link's target.
  bbs.write("disk2/NOTMINE.ZIP", "x");
  std::filesystem::create_directory_symlink(bbs.root() / "disk2/uploads", bbs.root() / "areas/files/UPL");
  const std::string upload = "Files available in the Files\\UPL\\" + kAt;
  EXPECT_EQ(reply_to("W FILES UPL"), crlf(with_trailer({kHeader, "Accepted > W FILES UPL", upload, "",
                                                         cell("FAR.ZIP", 4)})));
  bbs.write("REQDIR.OUT", "");
  EXPECT_EQ(reply_to("W FILES UPL\\..\\*.ZIP"),
            crlf(with_trailer({kHeader, "Accepted > W FILES UPL\\..\\*.ZIP", upload, "",
                               cell("A-1.ZIP", 7) + cell("PKT.ZIP", 10)})));
}

// The wording is the same as for a pattern that leaves the area, so the reply does not tell the
// two cases apart.
TEST_F(Listing, NoMatchGivesTheNoneFoundReply) {
  install();
  small_area();
  EXPECT_EQ(reply_to("W FILES *.EXE"),
            crlf(with_trailer({kHeader, "Accepted > W FILES *.EXE",
                               "No files were found that matched your search criteria of W FILES *.EXE",
                               "in the Files" + kAt})));
}

TEST_F(Listing, FilesOverTheLimitAreCountedAndPassedOver) {
  // Limit 500: the first match (AAA.ZIP) and one later file are too large.
  // Every match is treated alike, the first one too.
  install("500");
  bbs.write("areas/files/AAA.ZIP", std::string(900, 'a'));
  // Exactly at the limit and still listed; OVER.ZIP, one byte larger, is not. With AAA.ZIP that
  // makes the 2 files of the notice.
  bbs.write("areas/files/AT.ZIP", std::string(500, 'b'));
  bbs.write("areas/files/OVER.ZIP", std::string(501, 'c'));
  bbs.write("areas/files/SMALL.ZIP", std::string(5, 'd'));
  // Starts with the blank line that ends the heading, because the notice about large files, and
  // the INDEX hint after it, go between the heading and that blank line.
  const std::vector<std::string> listed = {"", cell("AT.ZIP", 500) + cell("SMALL.ZIP", 5)};
  const std::string over = "2 files over the Q5ZZZ filesize limit of  500 were not included";
  EXPECT_EQ(reply_to("W FILES *.ZIP"),
            crlf(with_trailer(joined({kHeader, "Accepted > W FILES *.ZIP", "Files available in the Files" + kAt, over},
                                     listed))));

  // With an INDEX in the folder the reply points to it as well.
  bbs.write("areas/files/INDEX", crlf({"the index"}));
  bbs.write("REQDIR.OUT", "");
  EXPECT_EQ(reply_to("W FILES *.ZIP"),
            crlf(with_trailer(joined({kHeader, "Accepted > W FILES *.ZIP", "Files available in the Files" + kAt, over,
                                      "Request an index from REQFIL@Q5ZZZ Subject D FILES INDEX"},
                                     listed))));
}

// When nothing is left to list, the count of files over the limit is not mentioned either.
TEST_F(Listing, OnlyFilesOverTheLimitGiveTheNoneFoundReply) {
  install("500");
  bbs.write("areas/files/AAA.ZIP", std::string(900, 'a'));
  EXPECT_EQ(reply_to("W FILES"),
            crlf(with_trailer({kHeader, "Accepted > W FILES",
                               "No files were found that matched your search criteria of W FILES",
                               "in the Files" + kAt})));
}

TEST_F(Listing, FourEntriesMakeOneRowFiveMakeTwo) {
  install();
  bbs.write("areas/files/A.ZIP", std::string(1234567, 'a'));
  bbs.write("areas/files/B.ZIP", "b");
  bbs.write("areas/files/C.ZIP", "c");
  bbs.write("areas/files/D.ZIP", std::string(1234567, 'd'));
  // The fourth cell is cut at column 79, which costs a seven-digit size its last digit: 1234567
  // shows as 123456. The first cell, with the same size, keeps all seven.
  const std::string row = cell("A.ZIP", 1234567) + cell("B.ZIP", 1) + cell("C.ZIP", 1) + "D.ZIP        123456";
  EXPECT_EQ(reply_to("W FILES"),
            crlf(with_trailer({kHeader, "Accepted > W FILES", "Files available in the Files" + kAt, "", row})));
  // A fifth file starts a second row. With exactly four, no empty row may follow the first.
  bbs.write("areas/files/E.ZIP", "e");
  bbs.write("REQDIR.OUT", "");
  EXPECT_EQ(reply_to("W FILES"), crlf(with_trailer({kHeader, "Accepted > W FILES",
                                                    "Files available in the Files" + kAt, "", row,
                                                    cell("E.ZIP", 1)})));
}

TEST_F(Listing, CellsSplitTheListingIntoParts) {
  // Part size 150: the count starts at 120, so the second cell breaks; the
  // count starts again at 0 and the tenth cell breaks once more. A break
  // falls inside a row, which is then written in the new part.
  install("2000000", "150");
  // 120 and two cells of 20 make 160, over the 150. From 0, cells three to ten make 160 again. The
  // tenth cell belongs to the third row, so rows 0 and 1 go to part 2 and row 2 to part 3.
  std::vector<std::string> names = numbered_names(11);
  files_in("areas/files", names);
  std::vector<std::string> rows = rows_of(names);
  // The lines that close part n - 1 and open part n. The closing part ends in a bare "/EX",
  // without trailer or signature. The request gave no pattern, yet the new part names it as *.*.
  auto part_break = [&](int n) {
    return std::vector<std::string>{"",
                                    "Continued in Vandpart # " + std::to_string(n),
                                    "/EX",
                                    kHeader,
                                    "Vandpart # " + std::to_string(n) + " > FILES *.*",
                                    "Continued from Vandpart # " + std::to_string(n - 1),
                                    ""};
  };
  std::vector<std::string> expected = {kHeader, "Accepted > W FILES", "Files available in the Files" + kAt, ""};
  expected = joined(expected, part_break(2));
  expected.insert(expected.end(), {rows[0], rows[1]});
  expected = joined(expected, part_break(3));
  expected.push_back(rows[2]);
  EXPECT_EQ(reply_to("W FILES"), crlf(with_trailer(expected)));
}

// The largest count listed without a notice; one more entry brings it, as the next test shows. 198
// files are 49 full rows and one of two cells.
TEST_F(Listing, OneHundredNinetyEightFilesAreListed) {
  install("2000000", "10000");  // a part size that holds every row
  std::vector<std::string> names = numbered_names(198);
  files_in("areas/many", names);
  std::vector<std::string> rows = rows_of(names);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(reply_to("W MANY"),
            crlf(with_trailer(joined({kHeader, "Accepted > W MANY", "Files available in the Many" + kAt, ""}, rows))));
}

// Stands between the "Accepted" line and the heading, and brings its own blank lines before and
// after.
const std::vector<std::string> kTooBigNotice = {
    "", "This directory was too big to transmit so we looked for an index & couldn't",
    "find one so we are sending what we can, narrow your search and request again", ""};

TEST_F(Listing, OneHundredNinetyNineFilesWithoutAnIndexAreSentAfterANotice) {
  install("2000000", "10000");  // a part size that holds every row
  std::vector<std::string> names = numbered_names(199);
  files_in("areas/many", names);
  EXPECT_EQ(reply_to("W MANY"),
            crlf(with_trailer(joined(joined({kHeader, "Accepted > W MANY"}, kTooBigNotice),
                                     joined({"Files available in the Many" + kAt, ""}, rows_of(names))))));
  // The listing itself went out, so the status is the usual one and not that of a substituted
  // INDEX.
  EXPECT_TRUE(logged("OK"));
}

TEST_F(Listing, TwoHundredFilesAreTheMostThatAreListed) {
  install("2000000", "10000");  // a part size that holds every row
  std::vector<std::string> names = numbered_names(230);
  files_in("areas/many", names);
  // Of the 230 files the first 200 by name remain, F001 to F200, which fill 50 rows exactly. The
  // notice does not say that files were left out.
  names.resize(200);
  std::vector<std::string> rows = rows_of(names);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(reply_to("W MANY"),
            crlf(with_trailer(joined(joined({kHeader, "Accepted > W MANY"}, kTooBigNotice),
                                     joined({"Files available in the Many" + kAt, ""}, rows)))));
}

TEST_F(Listing, AnIndexIsSentInPlaceOfAListingTooLong) {
  // 198 files and the INDEX itself make 199 entries. Part size 100: the
  // count starts at 70 after the notice, so the second INDEX line of 20
  // characters breaks.
  install("2000000", "100");
  files_in("areas/many", numbered_names(198));
  // 70 + 20 = 90 stays within the part size of 100, and the second line would make 110. It
  // therefore moves to part 2 whole.
  const std::string line1(20, '1'), line2(20, '2');
  bbs.write("areas/many/INDEX", crlf({line1, line2}));
  // Present only to show that a request for the area does not pick up the upload folder's INDEX.
  bbs.write("areas/many/UPL/INDEX", crlf({"upload index"}));
  EXPECT_EQ(reply_to("W MANY"),
            crlf(with_trailer({kHeader, "Accepted > W MANY",
                               "This directory listing was too long, we have sent an INDEX if available", line1, "",
                               "Continued in Vandpart # 2", "/EX", kHeader, "Vandpart # 2 > MANY *.*",
                               "Continued from Vandpart # 1", "", line2})));
  EXPECT_TRUE(logged("Substituted"));
}

// The reverse of the test before: both folders have an INDEX, and the one searched supplies it.
// The blank line inside it must come out as a line of its own.
TEST_F(Listing, TheUploadFolderSendsItsOwnIndex) {
  install("2000000", "10000");  // a part size that holds every row
  files_in("areas/many/UPL", numbered_names(199));
  bbs.write("areas/many/INDEX", crlf({"area index"}));
  bbs.write("areas/many/UPL/INDEX", crlf({"upload index", "", "second line"}));
  EXPECT_EQ(reply_to("W MANY UPL"),
            crlf(with_trailer({kHeader, "Accepted > W MANY UPL",
                               "This directory listing was too long, we have sent an INDEX if available",
                               "upload index", "", "second line"})));
}

TEST_F(Listing, AnEmptyIndexSendsOnlyTheNotice) {
  install("2000000", "10000");  // a part size that holds every row
  files_in("areas/many", numbered_names(199));
  // What counts is that the INDEX exists, not that it has any text. An empty one still replaces
  // the listing, and the reply does not fall back to the rows under kTooBigNotice.
  bbs.write("areas/many/INDEX", "");
  EXPECT_EQ(reply_to("W MANY"),
            crlf(with_trailer({kHeader, "Accepted > W MANY",
                               "This directory listing was too long, we have sent an INDEX if available"})));
}

}  // namespace
}  // namespace vandrel::testing
