// The index search through the real executable: every area's INDEX file,
// matches in any case, areas without an index passed over, the cap on the
// bytes sent, the empty phrase, the nothing-found form and the split into
// parts.

#include <gtest/gtest.h>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

// The first line expected of a reply. A reply in parts repeats it at the head of part 2, as the
// split test below expects.
const std::string kHeader = "SP Q1AAA@Q9BBS.#RGN.ST.CTY < REQDIR";
// The date and time stand as letters because reply_to() masks the clock before the compare. A real
// timestamp would differ on each run.
const std::string kSearchLine = "A search of the database indexes at Q5ZZZ on MM-DD-YYYY at HH:MM:SS";

// Appends the expected end of a search reply to a copy of `lines`. install() writes a list trailer
// as well, so a reply that picked the wrong one of the two fails the compare.
std::vector<std::string> with_trailer(std::vector<std::string> lines) {
  lines.insert(lines.end(), {"-- what trailer --", "", std::string(kSignature), "", "/EX"});
  return lines;
}

// A line of `length` bytes of `fill` that begins with "x".
std::string x_line(char fill, size_t length) {
  // `length` must be at least 1, since the first byte is overwritten. The tests pass fills other
  // than "x", so a search for X matches at the first byte, and the fill tells the lines apart in
  // the reply.
  std::string line(length, fill);
  line[0] = 'x';
  return line;
}

// `name` is compared in the case used in the directory line, "Packet" but "HAM", although the
// phrase comes back in upper case.
std::string heading(const std::string& name) {
  return "In the database  " + name + "             Description ";
}

// A test calls install() first, then writes the INDEX files it needs, then calls reply_to() and
// compares the whole reply.
class IndexSearch : public ::testing::Test {
 protected:
  // Areas in table order: two with an index, one whose folder holds no
  // INDEX, one whose folder is missing, and one more with an index.
  void install(const std::string& max_file_size = "50000", const std::string& part_size = "2000") {
    SetupFile setup;
    setup.max_file_size = max_file_size;
    setup.default_part_size = part_size;
    // The order of these lines is the order in which the replies must list the areas.
    setup.directory_lines = {"~ Packet ~ areas/packet/ ~ Packet radio", "~ NOINDEX ~ areas/noindex/ ~ Empty",
                             "~ GONE ~ areas/gone/ ~ Missing folder", "~ HAM ~ areas/ham/ ~ Ham radio",
                             "~ LAST ~ areas/last/ ~ Last one"};
    bbs.write_setup(setup);
    bbs.write("HOME/LIST.TRL", crlf({"-- list trailer --"}));
    bbs.write("HOME/WHAT.TRL", crlf({"-- what trailer --"}));
    bbs.make_folder("areas/noindex");
    // This file holds the word that several tests search for. It must never appear in a reply,
    // because its name is not INDEX.
    bbs.write("areas/noindex/OTHER.TXT", "packet\r\n");
    bbs.make_folder("areas/last");
  }

  // Runs the program on one request and returns the reply file with the clock masked. Runs add to
  // REQDIR.OUT, so a second call in one test would return the first reply too.
  std::string reply_to(const std::string& subject) {
    bbs.write("REQDIR.IN", request("Q1AAA", subject));
    RunResult result = bbs.run();
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return mask_clock(bbs.read("REQDIR.OUT"));
  }

  Installation bbs;
};

TEST_F(IndexSearch, FindsThePhraseInEveryIndexInAnyCase) {
  install();
  bbs.write("areas/packet/INDEX", "PACKET.ZIP  Packet radio terminal\r\nOTHER.TXT   nothing here\r\n"
                                  "\r\npkt.zip     the pAcKeT driver\r\n");
  // Three line ends in one file: LF alone, CR alone, and none after the last line. If CR alone did
  // not end a line, the RIG line would come back joined to the LOG line. "PACKETS" matches because
  // the phrase may be part of a word.
  bbs.write("areas/ham/INDEX", "HAM.ZIP  packet and ham\nRIG.ZIP  rig control\rLOG.ZIP  PACKETS logged");
  // An index without a match gets no heading, so LAST is absent from the reply below.
  bbs.write("areas/last/INDEX", "nothing\r\n");
  EXPECT_EQ(reply_to("find Packet"),
            crlf(with_trailer({kHeader, "Accepted >FIND PACKET", kSearchLine, "for { PACKET } found the following ",
                               "", heading("Packet"), "PACKET.ZIP  Packet radio terminal",
                               "pkt.zip     the pAcKeT driver", "", heading("HAM"), "HAM.ZIP  packet and ham",
                               "LOG.ZIP  PACKETS logged"})));
  EXPECT_NE(bbs.read("HOME/VANDACT.LOG").find("OK"), std::string::npos);
}

TEST_F(IndexSearch, APhraseOfTwoWordsMatchesAsAWhole) {
  install();
  // The blank inside the phrase counts as it stands: two blanks or the reversed order do not
  // match, while "xpacket radiox" does, as the phrase need not begin or end at a word's edge.
  bbs.write("areas/packet/INDEX",
            crlf({"PACKET RADIO one", "packet  radio two blanks", "RADIO PACKET reversed", "xpacket radiox"}));
  EXPECT_EQ(reply_to("INDEX packet radio"),
            crlf(with_trailer({kHeader, "Accepted >INDEX PACKET RADIO", kSearchLine,
                               "for { PACKET RADIO } found the following ", "", heading("Packet"),
                               "PACKET RADIO one", "xpacket radiox"})));
}

TEST_F(IndexSearch, NothingFoundHasItsOwnForm) {
  install();
  bbs.write("areas/packet/INDEX", crlf({"PACKET.ZIP"}));
  // This form has a blank after "Accepted >", which the form with matches lacks, and it carries no
  // area headings.
  EXPECT_EQ(reply_to("FIND XYZZY"),
            crlf(with_trailer({kHeader, "Accepted > FIND XYZZY", kSearchLine,
                               "found nothing matching your search criteria of XYZZY"})));
}

TEST_F(IndexSearch, WithoutAnyIndexNothingIsFound) {
  install();
  // An area without an index gives no error line: the reply has the same form as for a phrase that
  // no line matches.
  EXPECT_EQ(reply_to("FIND PACKET"),
            crlf(with_trailer({kHeader, "Accepted > FIND PACKET", kSearchLine,
                               "found nothing matching your search criteria of PACKET"})));
}

TEST_F(IndexSearch, TheCapEndsTheSearchBeforeTheLineThatPassesIt) {
  // Limit 500: the lines sent may total 400 bytes. Three lines of 100 in
  // the first area and one in HAM make 400; the next would make 500.
  install("500");
  const std::string a = x_line('a', 100), b = x_line('b', 100), c = x_line('c', 100), d = x_line('d', 100),
                    e = x_line('e', 100);
  // Line ends and headings do not count towards the cap. With two bytes of line end each, a to d
  // would make 408, and d would be left out.
  bbs.write("areas/packet/INDEX", crlf({a, b, c}));
  bbs.write("areas/ham/INDEX", crlf({d, e}));
  // This line matches, but the cap was reached in HAM. It ends the whole search, not just that
  // area, so LAST gets no heading.
  bbs.write("areas/last/INDEX", crlf({"x never read"}));
  EXPECT_EQ(reply_to("FIND X"),
            crlf(with_trailer({kHeader, "Accepted >FIND X", kSearchLine, "for { X } found the following ", "",
                               heading("Packet"), a, b, c, "", heading("HAM"), d, "",
                               "The maximum filesize set by the sysop  has been reached,  more files are",
                               "probably available if you narrow the search criteria in the next request",
                               ""})));
}

TEST_F(IndexSearch, TheHeadingMayStandRightBeforeTheCapNotice) {
  install("500");
  // This line uses up the 400 bytes exactly and is still sent. "x1" would make 402, but as a match
  // it has already brought out the HAM heading, which is left with no line under it.
  const std::string long_line = x_line('a', 400);
  bbs.write("areas/packet/INDEX", crlf({long_line}));
  bbs.write("areas/ham/INDEX", crlf({"x1"}));
  EXPECT_EQ(reply_to("FIND X"),
            crlf(with_trailer({kHeader, "Accepted >FIND X", kSearchLine, "for { X } found the following ", "",
                               heading("Packet"), long_line, "", heading("HAM"), "",
                               "The maximum filesize set by the sysop  has been reached,  more files are",
                               "probably available if you narrow the search criteria in the next request",
                               ""})));
}

TEST_F(IndexSearch, AnEmptyPhraseMatchesEveryLineThatIsNotEmpty) {
  install();
  // The blank line is left out although an empty phrase is found in any text. The same holds for
  // the blank line that opens the HAM index.
  bbs.write("areas/packet/INDEX", "first\r\n\r\nsecond\r\n");
  bbs.write("areas/ham/INDEX", "\r\nthird");
  EXPECT_EQ(reply_to("FIND"),
            crlf(with_trailer({kHeader, "Accepted >FIND", kSearchLine, "for {  } found the following ", "",
                               heading("Packet"), "first", "second", "", heading("HAM"), "third"})));
}

TEST_F(IndexSearch, MatchingLinesSplitTheReplyIntoParts) {
  // Part size 100, lines of 40: the third line opens part 2.
  install("50000", "100");
  std::string line1(40, '1'), line2(40, '2'), line3(40, '3');
  // Three bytes replace three, so each line keeps its length of 40.
  line1.replace(0, 3, "ZIP");
  line2.replace(0, 3, "ZIP");
  line3.replace(0, 3, "ZIP");
  bbs.write("areas/packet/INDEX", crlf({line1, line2, line3}));
  // The trailer and signature close part 2. Part 1 ends with the notice of continuation and its
  // own "/EX".
  EXPECT_EQ(reply_to("FIND zip"),
            crlf(with_trailer({kHeader, "Accepted >FIND ZIP", kSearchLine, "for { ZIP } found the following ", "",
                               heading("Packet"), line1, line2, "", "Continued in Vandpart # 2", "/EX", kHeader,
                               "Vandpart # 2 > ZIP ZIP", "Continued from Vandpart # 1", "", line3})));
}

// INDEX files large enough to be scanned on worker threads give the same
// reply as small ones: every match, in table order, the cap where it falls.
TEST_F(IndexSearch, LargeIndexFilesAreSearchedInTableOrder) {
  // Both limits are far above the few hundred bytes of matching lines, so neither the cap nor a
  // split touches this reply.
  install("5000000", "100000");
  // Builds an index with a match on its first line, one halfway and one on its last, so that a
  // match lost at either end or put out of order shows in the compare. `filler_lines` must be
  // above 0, or the middle line is never added.
  auto large_index = [](const std::string& tag, size_t filler_lines) {
    std::string filler = crlf({"FILLER.ZIP  a line that holds nothing of interest for the search"});
    std::string index = tag + " first line of the file\r\n";
    for (size_t i = 0; i < filler_lines; ++i) {
      index += filler;
      if (i == filler_lines / 2) index += "MIDDLE.ZIP  " + tag + " in the middle\r\n";
    }
    return index + "LAST.ZIP  " + tag + " on the last line, without a line end";
  };
  bbs.write("areas/packet/INDEX", large_index("zeppelin one", 30000));  // about 2 MB
  // A small file between two large ones: a reply ordered by which scan ends first, not by the
  // table, would be likely to put HAM in the wrong place.
  bbs.write("areas/ham/INDEX", "HAM.ZIP  a small index with a zeppelin\r\n");
  bbs.write("areas/last/INDEX", large_index("ZEPPELIN three", 20000));
  EXPECT_EQ(reply_to("FIND ZEPPELIN"),
            crlf(with_trailer({kHeader, "Accepted >FIND ZEPPELIN", kSearchLine,
                               "for { ZEPPELIN } found the following ", "", heading("Packet"),
                               "zeppelin one first line of the file", "MIDDLE.ZIP  zeppelin one in the middle",
                               "LAST.ZIP  zeppelin one on the last line, without a line end", "", heading("HAM"),
                               "HAM.ZIP  a small index with a zeppelin", "", heading("LAST"),
                               "ZEPPELIN three first line of the file",
                               "MIDDLE.ZIP  ZEPPELIN three in the middle",
                               "LAST.ZIP  ZEPPELIN three on the last line, without a line end"})));
}

}  // namespace
}  // namespace vandrel::testing
