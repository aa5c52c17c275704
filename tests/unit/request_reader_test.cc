/*
 * Checks how a request file becomes messages, and how a message's subject becomes search words.
 * The helpers that cut a call sign from a header line and a home BBS from a routing line are
 * tested on single strings first. RequestReader is then run over whole contents, mostly through
 * read_all, which collects the messages and the call signs looked up. The last tests split
 * subjects into five words, compare that split with a plain byte-by-byte version, and join words
 * two to five into the search text.
 */
#include "intake/request_reader.h"

#include <gtest/gtest.h>

#include "intake/subject_words.h"
#include "platform/error.h"
#include "support/installation.h"
#include "support/string_file.h"

namespace vandrel {
namespace {

using testing::crlf;

struct Read {
  std::vector<RequestMessage> messages;
  std::vector<std::string> lookups;  // call signs handed to the lookup
};

// Reads every message as the run does: each handed back once answered, so
// that the next is read into its room. The lookup names Q1AAA only.
Read read_all(const std::string& content) {
  LineReader in(testing::string_file(content));
  Read read;
  RequestReader reader(
      in,
      [&](std::string& call, std::string& name, const CallsAhead&) {
        // The name is left untouched for other call signs, so one left over from an earlier
        // message would show in the results.
        read.lookups.push_back(call);
        if (call == "Q1AAA") name = "JOHN";
      },
      [](std::string_view) {});
  // An Error from ReadRequest passes out of here to the caller, which the test for files cut short
  // relies on.
  while (auto m = reader.ReadRequest()) {
    // The message is copied before it is moved back to the reader, since the move may empty it.
    read.messages.push_back(*m);
    reader.give_back(std::move(*m));
  }
  return read;
}

// The call sign starts two characters after the arrow and runs to the next blank, which must be
// there. So "<Q1AAA $12" loses its Q and gives "1AAA", while two blanks after the arrow leave an
// empty call sign and no header. Letter case is kept.
TEST(HeaderLine, CallSignIsCutAfterTheArrow) {
  struct Case {
    const char* line;
    const char* call;  // nullptr: no header line
  } cases[] = {
      {"SP REQDIR < Q1AAA $12_Q9BBS", "Q1AAA"},
      {"SP REQDIR < Q1AAA", nullptr},
      {"SP REQDIR <  Q1AAA $12", nullptr},
      {"SP REQDIR <Q1AAA $12", "1AAA"},
      {"SP REQDIR Q1AAA $12", nullptr},
      {"SP REQDIR < q1aaa x", "q1aaa"},
      {"<", nullptr},
  };
  for (const Case& c : cases) {
    auto call = header_call(c.line);
    if (c.call == nullptr) {
      EXPECT_FALSE(call.has_value()) << c.line;
    } else {
      ASSERT_TRUE(call.has_value()) << c.line;
      EXPECT_EQ(*call, c.call) << c.line;
    }
  }
}

// The guess at the senders ahead sees the lines the reader would: split at
// CR LF, CR and LF alike, the call sign cut as from a header line, and only
// whole lines (the last may still be growing).
TEST(HeaderLine, CallSignsAheadAreThoseOfTheWholeHeaderLinesHeld) {
  // Only the first arrow of a line counts. In "a<b < Q1AAA x" the second character after it is a
  // blank, so the line gives no call sign although a good one follows.
  struct Case {
    const char* held;
    std::vector<std::string> calls;
  } cases[] = {
      {"SP REQDIR < Q1AAA $1\r\nR:x @Q9\r\n\r\nSP REQDIR < Q2BBB $2\n", {"Q1AAA", "Q2BBB"}},
      {"\nbody\rSP REQDIR < q3ccc x\rSP REQDIR < Q4DDD y\n", {"q3ccc", "Q4DDD"}},
      {"SP REQDIR < Q1AAA $1\r\nSP REQDIR < Q2BBB $2", {"Q1AAA"}},
      {"a<b < Q1AAA x\n< Q2BBB y\n<\n < \nx < Q3CCC\n", {"Q2BBB"}},
      {"x < Q1AAA y < Q2BBB z\n", {"Q1AAA"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    each_header_call(c.held, [&](std::string_view call) {
      // The view is copied into a string of its own, and returning true asks for the next call
      // sign.
      got.emplace_back(call);
      return true;
    });
    EXPECT_EQ(got, c.calls) << c.held;
  }
  size_t taken = 0;
  // The callback returns true at the first call sign (1 < 2) and false at the second, so the third
  // must not be handed on.
  each_header_call("SP < Q1 a\nSP < Q2 b\nSP < Q3 c\n", [&](std::string_view) { return ++taken < 2; });
  EXPECT_EQ(taken, 2u) << "stops when told";
}

// The name follows the @, with one colon skipped if present, and ends at a blank. "@::Q9"
// therefore keeps its second colon, and nothing after the @ gives an empty name.
TEST(HomeBbs, IsTakenFromTheOldestRoutingLine) {
  struct Case {
    const char* line;
    const char* home;
  } cases[] = {
      {"R:yymmdd/hhmmZ @:Q9BBS.#RGN.ST.CTY", "Q9BBS.#RGN.ST.CTY"},
      {"R:yymmdd/hhmmZ 12@Q9BBS.#RGN.ST.CTY", "Q9BBS.#RGN.ST.CTY"},
      {"R:yymmdd/hhmmZ @:Q9BBS.#RGN.ST.CTY #123 more", "Q9BBS.#RGN.ST.CTY"},
      {"Reach me at Q1AAA@Q7XXX please", "Q7XXX"},
      {"R:x @", ""},
      {"R:x @:", ""},
      {"R:x @::Q9", ":Q9"},
      {"R:x @Q9\t", "Q9"},
  };
  // Only a single line is handed over here; choosing the line is the reader's work, tested below.
  for (const Case& c : cases) EXPECT_EQ(home_bbs_of(c.line), c.home) << c.line;
}

// With two routing lines the lower one supplies the home BBS, so Q9BBS wins over Q5ZZZ. The return
// address joins the sender and that BBS with an @, and the subject comes out in capitals.
TEST(RequestReader, ForwardedMessageGivesSenderSubjectAndReturnAddress) {
  Read r = read_all(crlf({"SP REQDIR < Q1AAA $12_Q9BBS", "w general *.zip",
                          "R:yymmdd/hhmmZ @:Q5ZZZ.#RGN.ST.CTY", "R:yymmdd/hhmmZ @:Q9BBS.#RGN.ST.CTY",
                          "", "Please send the list.", "/EX"}));
  ASSERT_EQ(r.messages.size(), 1u);
  const RequestMessage& m = r.messages[0];
  EXPECT_EQ(m.SenderCall, "Q1AAA");
  EXPECT_EQ(m.Subject, "W GENERAL *.ZIP");
  EXPECT_EQ(m.HomeBbs, "Q9BBS.#RGN.ST.CTY");
  EXPECT_EQ(m.ReturnAddress, "Q1AAA@Q9BBS.#RGN.ST.CTY");
  EXPECT_EQ(r.lookups, std::vector<std::string>{"Q1AAA"});
}

// A message read into the room of the one before holds nothing of it: a
// shorter subject, no routing lines, no name where the one before had them.
TEST(RequestReader, AMessageHoldsNothingOfTheOneBefore) {
  Read r = read_all(crlf({"SP REQDIR < Q1AAA $1", "find a rather long phrase of words", "R:1 @:Q9BBS.#RGN.ST.CTY",
                          "/EX", "SP REQDIR < Q2BBB $2", "I", "", "/EX", "SP REQDIR < Q3CCC $3", "W",
                          "R:1 @:Q7", "/EX"}));
  ASSERT_EQ(r.messages.size(), 3u);
  // The columns must stay in the order in which the fields are listed in the comparison below.
  const char* expected[][5] = {
      {"Q1AAA", "JOHN", "FIND A RATHER LONG PHRASE OF WORDS", "Q9BBS.#RGN.ST.CTY", "Q1AAA@Q9BBS.#RGN.ST.CTY"},
      {"Q2BBB", "", "I", "", "Q2BBB"},
      {"Q3CCC", "", "W", "Q7", "Q3CCC@Q7"},
  };
  for (size_t i = 0; i < 3; ++i) {
    const RequestMessage& m = r.messages[i];
    EXPECT_EQ((std::vector<std::string>{m.SenderCall, m.SenderName, m.Subject, m.HomeBbs, m.ReturnAddress}),
              (std::vector<std::string>(expected[i], expected[i] + 5)))
        << "message " << i + 1;
  }
}

// The line after a header is the subject whatever it holds: with "/EX" there, the body runs to the
// next "/EX" and takes the Q2BBB message with it. Without routing lines, an @ in the first body
// line still gives a home BBS. "FOR: all" right after a routing line counts as one more R: line,
// and having no @ it leaves the address without a BBS.
TEST(RequestReader, MessageShapes) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> addresses;  // ReturnAddress of each message read
    std::vector<std::string> subjects;
  } cases[] = {
      {"no routing lines", crlf({"SP REQDIR < Q1AAA x", "W", "Hello", "/EX"}), {"Q1AAA"}, {"W"}},
      {"@ in the first body line", crlf({"SP REQDIR < Q1AAA x", "W", "", "Reach me at Q1AAA@Q7XXX please", "/EX"}),
       {"Q1AAA@Q7XXX"}, {"W"}},
      {"R: body line without @ after routing", crlf({"SP REQDIR < Q1AAA x", "W", "R:1 @:Q9BBS", "FOR: all", "/EX"}),
       {"Q1AAA"}, {"W"}},
      {"file ends in routing lines", crlf({"SP REQDIR < Q1AAA x", "W", "R:1 @:Q8", "R:2 @:Q9BBS"}), {"Q1AAA@Q9BBS"}, {"W"}},
      {"/exit ends a message", crlf({"SP REQDIR < Q1AAA x", "I", "body", "/exit", "SP REQDIR < Q2BBB x", "W", "/EX"}),
       {"Q1AAA", "Q2BBB"}, {"I", "W"}},
      {"stray lines between messages are skipped",
       crlf({"", "junk line", "SP REQDIR < Q1AAA x", "W", "/EX", "", "SP REQDIR < Q1AAA", "SP REQDIR < Q2BBB x", "I", "/EX"}),
       {"Q1AAA", "Q2BBB"}, {"W", "I"}},
      {"subject /EX swallows the next message",
       crlf({"SP REQDIR < Q1AAA x", "/EX", "SP REQDIR < Q2BBB x", "W", "/EX", "SP REQDIR < Q3CCC x", "I", "/EX"}),
       {"Q1AAA", "Q3CCC"}, {"/EX", "I"}},
      {"blank lines before the routing lines", crlf({"SP REQDIR < Q1AAA x", "w", "", "  ", "\t", "R:1 @:Q9BBS", "/EX"}),
       {"Q1AAA@Q9BBS"}, {"W"}},
      {"file ends among blank lines", crlf({"SP REQDIR < Q1AAA x", "w", "", ""}), {"Q1AAA"}, {"W"}},
      {"routing line followed by /EX", crlf({"SP REQDIR < Q1AAA x", "w", "R:1 @:Q9", "/ex"}), {"Q1AAA@Q9"}, {"W"}},
      {"no header at all", crlf({"hello", "/EX"}), {}, {}},
      {"lone LF line ends", "SP REQDIR < Q1AAA x\nw\nR:1 @:Q9\n/EX\n", {"Q1AAA@Q9"}, {"W"}},
  };
  for (const Case& c : cases) {
    Read r = read_all(c.content);
    std::vector<std::string> addresses, subjects;
    for (const RequestMessage& m : r.messages) {
      addresses.push_back(m.ReturnAddress);
      subjects.push_back(m.Subject);
    }
    // Comparing whole lists also catches a message too many or too few.
    EXPECT_EQ(addresses, c.addresses) << c.name;
    EXPECT_EQ(subjects, c.subjects) << c.name;
  }
}

// A message needs at least one line after its subject. Ending later is no error, as the cases
// above that end among blank or routing lines show.
TEST(RequestReader, FileEndingAfterHeaderOrSubjectIsError62) {
  for (const std::string& content : {crlf({"SP REQDIR < Q1AAA x"}), crlf({"SP REQDIR < Q1AAA x", "W"})}) {
    try {
      read_all(content);
      // FAIL returns from the test instead of throwing, so the catch below does not take it for
      // the expected error.
      FAIL() << "no error for " << content;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), kInputPastEndOfFile);
    }
  }
}

TEST(RequestReader, TheSubjectIsHandedOnBeforeTheRestOfTheMessageIsRead) {
  // An abort in the middle of a message names its subject.
  LineReader in(testing::string_file(crlf({"SP REQDIR < Q1AAA x", "w files"})));
  std::string subject;
  RequestReader reader(in, [](std::string&, std::string&, const CallsAhead&) {},
                       [&](std::string_view read) { subject = read; });
  // The file ends right after the subject, so the read throws; the subject can only have been set
  // by the callback before that.
  EXPECT_THROW(reader.ReadRequest(), Error);
  EXPECT_EQ(subject, "W FILES");
}

// Only a blank separates words, so a tab stays inside one, and only a to z are raised, so \xe9 is
// unchanged. A blank ends a word only if the word's first byte is above 32: after a leading \x01
// the blanks are dropped and everything joins into one word. What follows the fifth word is lost.
TEST(SplitSubject, FirstFiveWords) {
  using Words = std::array<std::string, 5>;
  struct Case {
    const char* subject;
    Words words;
  } cases[] = {
      {"  W   GENERAL  *.ZIP ", {"W", "GENERAL", "*.ZIP", "", ""}},
      {"", {"", "", "", "", ""}},
      {"    ", {"", "", "", "", ""}},
      {"FIND A B C D E F", {"FIND", "A", "B", "C", "D"}},
      {"W\tX Y", {"W\tX", "Y", "", "", ""}},
      {"\x01W X Y", {"\x01W" "X" "Y", "", "", "", ""}},
      {"w sysop", {"W", "SYSOP", "", "", ""}},
      {"\x01 a  b c d e f", {"\x01" "ABCDEF", "", "", "", ""}},
      {"a b c d e\x01 f g", {"A", "B", "C", "D", "E\x01"}},
      {"\xe9t\xe9 x", {"\xe9T\xe9", "X", "", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitSubject(c.subject), c.words) << c.subject;
}

// The words as the rule reads them byte by byte, against subjects made of
// blanks, letters and a control byte in every order.
TEST(SplitSubject, AgreesWithTheRuleByteByByte) {
  auto by_bytes = [](std::string_view subject) {
    std::array<std::string, 5> words;
    size_t current = 0;
    for (char c : subject) {
      // Once the fifth word has ended, current is 5 and indexing words with it would run past the
      // array.
      if (current >= words.size()) break;
      if (c != ' ') {
        words[current] += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      } else if (!words[current].empty() && static_cast<unsigned char>(words[current].front()) > 32) {
        ++current;
      }
    }
    return words;
  };
  // The blank stands twice so that runs of blanks, leading and trailing ones come up often.
  const char alphabet[] = {' ', ' ', 'a', 'Z', '\x01', '*'};
  // A fixed seed gives the same 2000 subjects on every run, so a failure can be repeated. The
  // unsigned arithmetic wraps by definition.
  uint32_t seed = 1;
  for (int n = 0; n < 2000; ++n) {
    std::string subject;
    // Lengths go from 0 to 22, the empty subject included.
    for (size_t length = n % 23; subject.size() < length;) {
      seed = seed * 1103515245 + 12345;
      // The upper bits are used because the low bits of such a generator repeat after short
      // periods.
      subject += alphabet[(seed >> 16) % sizeof alphabet];
    }
    EXPECT_EQ(SplitSubject(subject), by_bytes(subject)) << "'" << subject << "'";
  }
}

// Word one is left out and empty words add no trailing blank. The E of the last subject is already
// gone after SplitSubject, which keeps five words.
TEST(SearchText, JoinsWordsTwoToFive) {
  EXPECT_EQ(search_text(SplitSubject("FIND PACKET RADIO")), "PACKET RADIO");
  EXPECT_EQ(search_text(SplitSubject("FIND")), "");
  EXPECT_EQ(search_text(SplitSubject("INDEX A B C D E")), "A B C D");
}

}  // namespace
}  // namespace vandrel
