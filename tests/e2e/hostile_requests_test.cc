// Request files written by strangers, through the real executable: random
// bytes, NUL bytes, a 10 MB line, 100,000 tiny messages, terminal escape
// sequences, call signs of 10,000 characters, control bytes. Each run must
// end as the program defines it, with exit status 0 and no report on
// standard error: the closing sequence (the request file deleted, every
// message answered) or the abort of a request file that ends inside a
// message (an ERROR.LOG record, the request file kept). No reply may hold a
// line end of its own making, and the console never gets a control byte.

#include <gtest/gtest.h>

#include <random>

#include "support/installation.h"
#include "support/requests.h"

namespace vandrel::testing {
namespace {

// Every line of a reply file ends with CR LF, and none holds either byte.
::testing::AssertionResult well_formed_replies(const std::string& replies) {
  size_t start = 0;
  while (start < replies.size()) {
    size_t end = replies.find("\r\n", start);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "a last line without CR LF";
    std::string_view line = std::string_view(replies).substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string_view::npos)
      return ::testing::AssertionFailure() << "a line end inside the line at byte " << start;
    start = end + 2;
  }
  return ::testing::AssertionSuccess();
}

bool console_is_clean(const std::string& out) {
  for (char c : out) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && c != '\n') || byte == 127) return false;
  }
  return true;
}

size_t count_of(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class HostileRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupFile setup;
    setup.directory_lines = {"~ DOCS ~ areas/docs/ ~ Manuals"};
    bbs.write_setup(setup);
    bbs.write("areas/docs/README.TXT", "read me");
    bbs.write("areas/docs/INDEX", crlf({"README.TXT  read me first"}));
  }

  // Runs on `requests` and checks the run ended as defined; returns the
  // reply file. `aborts`: the file ends inside a message.
  std::string run_on(const std::string& requests, bool aborts = false) {
    bbs.write("REQDIR.IN", requests);
    RunResult r = bbs.run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(console_is_clean(r.out)) << "a control byte reached the console";
    if (aborts) {
      EXPECT_EQ(bbs.read("REQDIR.IN"), requests) << "an aborted run keeps its request file";
      EXPECT_NE(bbs.read("ERROR.LOG").find("*** Vandrel *** Execution error )"), std::string::npos);
    } else {
      EXPECT_FALSE(bbs.exists("REQDIR.IN")) << "the closing sequence deletes the request file";
      EXPECT_FALSE(bbs.exists("ERROR.LOG")) << bbs.read("ERROR.LOG");
    }
    std::string replies = bbs.read("REQDIR.OUT");
    EXPECT_TRUE(well_formed_replies(replies));
    return replies;
  }

  Installation bbs;
};

TEST_F(HostileRequests, RandomBytesEndCleanly) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 4; ++round) {
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Rounds 2 and 3 hide real header lines among the noise.
    if (round >= 2) {
      for (size_t at = 1000; at < bytes.size(); at += 9000) {
        bytes.insert(at, "\r\nSP REQDIR < Q1AAA $1\r\nw\r\n");
      }
    }
    bbs.write("REQDIR.IN", bytes);
    RunResult r = bbs.run();
    EXPECT_EQ(r.exit_status, 0) << round;
    EXPECT_EQ(r.err, "") << round;
    EXPECT_TRUE(console_is_clean(r.out)) << round;
    bool closed = !bbs.exists("REQDIR.IN");
    bool aborted = bbs.exists("ERROR.LOG");
    EXPECT_NE(closed, aborted) << round << ": the closing sequence or the abort, one of them";
    EXPECT_TRUE(well_formed_replies(bbs.read("REQDIR.OUT"))) << round;
    for (const char* name : {"REQDIR.IN", "REQDIR.OUT", "ERROR.LOG"}) bbs.write(name, "");
    std::filesystem::remove(bbs.root() / "ERROR.LOG");
  }
}

TEST_F(HostileRequests, NulBytesAreTextLikeAnyOther) {
  std::string subject("hel\0lo", 6);
  std::string replies = run_on(crlf({std::string("SP REQDIR < Q1\0AAA $1", 21), subject,
                                     std::string("R:1 @:Q9\0BBS", 12), "/EX"}) +
                               std::string(100000, '\0'));
  EXPECT_NE(replies.find(std::string("SP Q1\0AAA@Q9\0BBS < REQDIR\r\n", 27)), std::string::npos);
  EXPECT_NE(replies.find(std::string("Not recognized > HEL\0LO\r\n", 25)), std::string::npos);
  EXPECT_EQ(count_of(replies, "\r\n/EX\r\n"), 1u) << "the NUL bytes after the message hold no header";
}

TEST_F(HostileRequests, ATenMegabyteLine) {
  const std::string huge(10 * 1024 * 1024, 'X');
  // Without a line end or a header it is read past.
  EXPECT_EQ(run_on(huge), "");
  // As a subject it is answered, and written into the reply unchanged.
  bbs.write("REQDIR.OUT", "");
  std::string replies = run_on(request("Q1AAA", huge) + request("Q2BBB", "w"));
  EXPECT_NE(replies.find("Not recognized > " + huge + "\r\n"), std::string::npos);
  EXPECT_NE(replies.find("SP Q2BBB@Q9BBS.#RGN.ST.CTY < REQDIR"), std::string::npos);
  // As a body line it is skipped.
  bbs.write("REQDIR.OUT", "");
  replies = run_on(crlf({"SP REQDIR < Q1AAA $1", "i", huge, "/EX"}));
  EXPECT_EQ(count_of(replies, "\r\n/EX\r\n"), 1u);
}

TEST_F(HostileRequests, AHundredThousandTinyMessagesAreEachAnswered) {
  std::string requests;
  for (int i = 0; i < 100000; ++i) requests += "SP REQDIR < Q1 x\r\nz\r\n/EX\r\n";
  std::string replies = run_on(requests);
  EXPECT_EQ(count_of(replies, "Not recognized > Z\r\n"), 100000u);
  EXPECT_EQ(count_of(bbs.read("HOME/VANDACT.LOG"), "Q1 Z ** Not recognized **"), 100000u);
}

TEST_F(HostileRequests, EscapeSequencesReachTheReplyButNotTheConsole) {
  const std::string escapes = "\x1b[2J\x1b[H\x1b]0;owned\a\x1b[31mRED\x1b[0m\x1bP1$r\x1b\\\b\b\x7f";
  bbs.write("REQDIR.IN", crlf({"SP REQDIR < Q1\x1b[5mAAA $1", "X " + escapes,
                               "R:1 @:Q9BBS\x1b[1m", "/EX"}));
  RunResult r = bbs.run();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(console_is_clean(r.out)) << r.out;
  EXPECT_NE(r.out.find("Q1.[5mAAA@Q9BBS.[1m X .[2J.[H.]0;OWNED..[31MRED"), std::string::npos) << r.out;
  std::string replies = bbs.read("REQDIR.OUT");
  EXPECT_NE(replies.find("SP Q1\x1b[5mAAA@Q9BBS\x1b[1m < REQDIR"), std::string::npos);
  EXPECT_NE(replies.find("Not recognized > X \x1b[2J\x1b[H\x1b]0;OWNED\a\x1b[31MRED"), std::string::npos)
      << "files get the text unchanged (upper-cased, as every subject)";
  EXPECT_TRUE(well_formed_replies(replies));
}

TEST_F(HostileRequests, CallSignsOfTenThousandCharacters) {
  const std::string call(10000, 'Q');
  const std::string home(10000, 'H');
  std::string replies = run_on(request(call, "hello", home) + request(call + "\x01\x02", "w", ""));
  EXPECT_NE(replies.find("SP " + call + "@" + home + " < REQDIR\r\n"), std::string::npos);
  EXPECT_NE(replies.find("SP " + call + "\x01\x02 < REQDIR\r\n"), std::string::npos)
      << "control bytes in a call sign stay in the reply's address";
  EXPECT_NE(bbs.read("HOME/VANDACT.LOG").find(call + "@" + home + " HELLO ** Not recognized **"),
            std::string::npos);
}

TEST_F(HostileRequests, AMessageCutOffAfterItsHeaderOrSubjectAborts) {
  for (std::string cut : {crlf({"SP REQDIR < Q1AAA $1"}), std::string("SP REQDIR < Q1AAA $1\r\nw"),
                          crlf({"SP REQDIR < Q1AAA $1", "w"})}) {
    std::string requests = request("Q2BBB", "hello") + cut;
    std::string replies = run_on(requests, true);
    EXPECT_NE(replies.find("Not recognized > HELLO"), std::string::npos);
    bbs.write("REQDIR.OUT", "");
    std::filesystem::remove(bbs.root() / "ERROR.LOG");
    std::filesystem::remove(bbs.root() / "VANDREL.JNL");  // the next case is a new installation
  }
}

}  // namespace
}  // namespace vandrel::testing
