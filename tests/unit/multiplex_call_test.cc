// The multiplex calls made and waited for at once, over the post/take pair
// of a stand-in host that sends its calls ahead or makes them as they are
// taken.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/multiplex_call.h"
#include "support/call_by_call.h"

namespace vandrel::platform {
namespace {

// A program that answers the presence check of number 0x99 when `present`
// and marks every buffer it is handed; it notes the AX of each call it is
// made and each send of calls.
class Program : public testing::CallByCall<MultiplexHost> {
 public:
  bool present = true;
  std::vector<uint16_t> made;
  std::vector<size_t> sends;  // the number of calls of each post

  std::string get_env(std::string_view) override { return {}; }
  bool multiplex_post(std::vector<MultiplexCall> calls) override {
    if (!calls.empty()) sends.push_back(calls.size());
    return CallByCall::multiplex_post(std::move(calls));
  }

 protected:
  MultiplexAnswer answer(MultiplexCall call) override {
    made.push_back(call.ax);
    if (!present) return {call.ax, std::move(call.es_di)};
    return {static_cast<uint16_t>(call.ax | 1), call.ds_si + "<" + call.es_di};
  }
};

bool answered(const MultiplexAnswer& presence) { return (presence.ax & 0xFF) == 1; }

TEST(MultiplexGated, TheLaterCallsAnswerOnlyAfterAnAcceptedCheck) {
  struct Case {
    const char* what;
    bool ahead;
    bool present;
    std::vector<size_t> sends;
    std::vector<uint16_t> made;  // the calls the program was made
    size_t answers;
  } cases[] = {
      {"sent ahead, accepted", true, true, {3}, {0x9900, 0x9901, 0x9902}, 3},
      {"sent ahead, refused: the later answers set aside", true, false, {3}, {0x9900, 0x9901, 0x9902}, 1},
      {"one by one, accepted", false, true, {1, 2}, {0x9900, 0x9901, 0x9902}, 3},
      {"one by one, refused: the later calls never made", false, false, {1}, {0x9900}, 1},
  };
  for (const Case& c : cases) {
    Program program;
    program.posts_ahead = c.ahead;
    program.present = c.present;
    std::vector<MultiplexAnswer> answers = multiplex_gated(
        program, {0x9900, "", "c"}, {{0x9901, "1", "a"}, {0x9902, "2", "b"}}, answered);
    EXPECT_EQ(program.sends, c.sends) << c.what;
    EXPECT_EQ(program.made, c.made) << c.what;
    ASSERT_EQ(answers.size(), c.answers) << c.what;
    EXPECT_EQ(answers[0].es_di, c.present ? "<c" : "c") << c.what;
    if (c.answers == 3) {
      EXPECT_EQ(answers[1].es_di, "1<a") << c.what;
      EXPECT_EQ(answers[2].es_di, "2<b") << c.what;
    }
    EXPECT_EQ(program.waiting(), 0u) << c.what << ": no answer left for a later take";
  }
}

TEST(MultiplexCall, ACallAloneGetsItsOwnAnswer) {
  for (bool ahead : {true, false}) {
    Program program;
    program.posts_ahead = ahead;
    MultiplexAnswer answer = multiplex_call(program, 0x9901, "x", "buf");
    EXPECT_EQ(answer.ax, 0x9901);
    EXPECT_EQ(answer.es_di, "x<buf");
    program.present = false;
    answer = multiplex_call(program, 0x9900, "", "buf");
    EXPECT_EQ(answer.ax, 0x9900) << "no program: AX unchanged";
    EXPECT_EQ(answer.es_di, "buf") << "and the buffer";
    EXPECT_EQ(program.waiting(), 0u);
  }
}

}  // namespace
}  // namespace vandrel::platform
