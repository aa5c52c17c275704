// What callbookd answers to each of the three calls, byte by byte.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "callbookd/call_answer.h"

namespace vandrel::callbook {
namespace {

using platform::frame::Answer;
using platform::frame::Request;

// Keys are upper case and the find in ask() is exact, so the "q1aaa" case below passes because
// answer_call raises the letters before it looks up. The last name is split into two literals, as
// the A after \x8D would be read as one more hex digit.
const std::map<std::string, std::string, std::less<>> kBook = {
    {"Q1AAA", "John Smith"},
    {"Q2BBB", "Bartholomew Jones"},  // longer than the 11 bytes answered
    {"Q3CCC", ""},  // held without a name
    {"Q4DDD", "JOS\xC3\x89 MAR\xC3\x8D" "A"},
};

// The lookup keeps two cases apart: nullopt for a call sign not held, an empty string for one held
// without a name. Null figures stand for a client that is not trusted, which is what tests get
// when they leave them out.
Answer ask(const Request& request, unsigned mux = 153, const Figures* figures = nullptr) {
  return answer_call(
      request, mux,
      [](std::string_view call) -> std::optional<std::string> {
        auto found = kBook.find(call);
        if (found == kBook.end()) return std::nullopt;
        return found->second;
      },
      figures);
}

std::string record(const std::string& call) {
  // The length 6 is given because the first zero byte would otherwise end the literal; the call
  // sign thus begins at offset 6.
  return std::string("\x04\0\0\0\0?", 6) + call + std::string(500, ' ') + '\0';
}

std::string record_of_kind(char kind, const std::string& call) {
  std::string bytes = record(call);
  bytes[0] = kind;
  return bytes;
}

const std::string kBlank(600, ' ');

TEST(CallAnswer, PresenceCheckAnswersWithTheMultiplexNumber) {
  // The high byte of ax is the multiplex number and the low byte the function: 153 is 99h, so
  // 9900h is answered with 9901h.
  EXPECT_EQ(ask({0x9900, "", ""}).ax, 0x9901);
  EXPECT_EQ(ask({0x0C00, "", ""}, 12).ax, 0x0C01);
  EXPECT_EQ(ask({0x0C00, "", ""}).ax, 0x0C00) << "another number is not ours";
  EXPECT_EQ(ask({0x9902, "", ""}).ax, 0x9902) << "an unknown function changes nothing";
}

TEST(CallAnswer, PreliminaryRequestChangesNothing) {
  Answer answer = ask({0x9901, "\x03", std::string(100, ' ')});
  EXPECT_EQ(answer.ax, 0x9901);
  EXPECT_EQ(answer.es_di, std::string(100, ' '));
}

TEST(CallAnswer, KnownCallSignGetsCallAndNameWritten) {
  struct Case {
    std::string call;        // as asked
    std::string written;     // at offset 0
    std::string name_field;  // at offset 70
  };
  // A name over 11 bytes loses the word that does not fit: the fourth name has 12 bytes in UTF-8,
  // and a bare cut at 11 would leave its second word without the last letter, so the first word
  // and a 00h are expected.
  const Case cases[] = {
      {"Q1AAA", "Q1AAA", std::string("John Smith\0", 11)},
      {"q1aaa", "Q1AAA", std::string("John Smith\0", 11)},
      {"Q2BBB", "Q2BBB", std::string("Bartholomew\0", 12)},
      {"Q4DDD", "Q4DDD", std::string("JOS\xC3\x89\0", 6)},
  };
  for (const Case& c : cases) {
    Answer answer = ask({0x9901, record(c.call), kBlank});
    std::string expected = kBlank;
    // Each replace puts in as many bytes as it takes out, so the offsets hold, and comparing the
    // whole buffer catches a stray write between the fields. The call sign gets no 00h behind it.
    expected.replace(0, c.written.size(), c.written);
    expected.replace(70, c.name_field.size(), c.name_field);
    EXPECT_EQ(answer.es_di, expected) << c.call;
    EXPECT_EQ(answer.ax, 0x9901) << c.call;
  }
}

TEST(CallAnswer, UnknownOrUnreadableRequestsLeaveTheBufferBlank) {
  struct Case {
    const char* what;
    Request request;
  };
  // The name field takes 70 + 11 + 1 = 82 bytes. At 81 the request is refused although "John
  // Smith" and its 00h would just fit: the room is judged by the field, not by the name.
  const Case cases[] = {
      {"unknown call sign", {0x9901, record("Q9ZZZ"), kBlank}},
      {"call sign held without a name", {0x9901, record("Q3CCC"), kBlank}},
      {"call sign followed by more than blanks", {0x9901, record("Q1AAAX"), kBlank}},
      {"no call sign", {0x9901, record(""), kBlank}},
      {"record of another kind", {0x9901, record_of_kind('\x05', "Q1AAA"), kBlank}},
      {"record too short for a call sign", {0x9901, std::string("\x04\0\0\0\0?", 6), kBlank}},
      {"buffer too short for the name field", {0x9901, record("Q1AAA"), std::string(81, ' ')}},
      {"another multiplex number", {0x0C01, record("Q1AAA"), kBlank}},
  };
  for (const Case& c : cases) {
    Answer answer = ask(c.request);
    EXPECT_EQ(answer.es_di, c.request.es_di) << c.what;
    EXPECT_EQ(answer.ax, c.request.ax) << c.what;
  }
}

// The figures call answers a client the server trusts, and no other: to
// anyone else it is an unknown call, which changes nothing.
TEST(CallAnswer, FiguresGoOnlyToATrustedClient) {
  Figures figures = [] { return std::string("12 calls held\n"); };
  Request request{0x9953, "", std::string(64, '\0')};
  Answer trusted = ask(request, 153, &figures);
  EXPECT_EQ(trusted.ax, 0x9901);
  // The text has 14 bytes, so 50 of the 64 stay zero.
  EXPECT_EQ(trusted.es_di, std::string("12 calls held\n") + std::string(50, '\0'));
  Answer other = ask(request, 153, nullptr);
  EXPECT_EQ(other.ax, 0x9953);
  EXPECT_EQ(other.es_di, request.es_di);
  Answer small = ask({0x9953, "", std::string(5, '\0')}, 153, &figures);
  EXPECT_EQ(small.es_di, std::string("12 c\0", 5)) << "cut to the buffer, ended by 00h";
}

TEST(CallAnswer, CallSignEndsAtANulByteToo) {
  // Here the record ends right behind the call sign, without the 500 blanks that record() adds.
  std::string request = std::string("\x04\0\0\0\0?Q1AAA", 11) + '\0';
  Answer answer = ask({0x9901, request, kBlank});
  EXPECT_EQ(answer.es_di.substr(0, 5), "Q1AAA");
  EXPECT_EQ(answer.es_di.substr(70, 11), "John Smith" + std::string(1, '\0'));
}

}  // namespace
}  // namespace vandrel::callbook
