// The run journal on disk: its text form, which later builds read back,
// and its two slots, each holding the latest text written to it and blanks
// after it, whatever stood there before (a longer text of an earlier
// write, the bytes of a file that was no journal); the load reads back the
// latest state.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setup/run_journal.h"
#include "support/memory_env.h"

namespace vandrel::testing {
namespace {

constexpr size_t kSlot = 4096;

// The slot's bytes after its end line are all blanks, and the text before
// them parses.
void expect_text_then_blanks(const std::string& slot) {
  size_t end = slot.find("\nend ");
  ASSERT_NE(end, std::string::npos) << slot.substr(0, 200);
  size_t after = slot.find('\n', end + 1) + 1;
  EXPECT_EQ(slot.find_first_not_of(' ', after), std::string::npos) << slot.substr(after, 200);
  EXPECT_TRUE(parse_journal(slot));
}

// The text form is what a later build reads back: pinned, numbers and
// digests as they stand.
TEST(JournalText, HoldsEachLineInItsForm) {
  JournalState state;
  state.sequence = 42;
  state.requests.push_back({"REQDIR.IN", 123456, 0x0123456789abcdefull, true, 124000, 0x89abcdef01234567ull});
  state.requests.push_back({"OLD.IN", 0, Digest::kStart, false, 0, 0});
  state.reply = ReplyRecord{"REQDIR.OUT", 5000, 812, 0xfedcba9876543210ull, 27, 0x1122334455667788ull, false};
  const std::string body =
      "vandrel journal 1\n"
      "sequence 42\n"
      "request 123456 0123456789abcdef REQDIR.IN\n"
      "answering 124000 89abcdef01234567\n"
      "request 0 cbf29ce484222325 OLD.IN\n"
      "reply 5000 812 fedcba9876543210 27 1122334455667788 open REQDIR.OUT\n";
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(digest_of(body)));
  EXPECT_EQ(format_journal(state), body + "end " + sum + "\n");
  state.reply->whole = true;
  state.sequence = 18446744073709551615ull;
  std::string text = format_journal(state);
  EXPECT_NE(text.find("sequence 18446744073709551615\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" whole REQDIR.OUT\n"), std::string::npos) << text;
  std::optional<JournalState> back = parse_journal(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(format_journal(*back), text);
}

// Offsets of every width, each digit count's first and last number among
// them, are written in plain decimal digits.
TEST(JournalText, WritesOffsetsOfEveryWidthInDecimal) {
  std::vector<uint64_t> values = {0, 18446744073709551615ull};
  for (uint64_t power = 1; power <= 1000000000000000000ull; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1, 7 * power + 3});
  }
  for (uint64_t value : values) {
    JournalState state;
    state.sequence = value;
    state.requests.push_back({"REQDIR.IN", value, 0, false, 0, 0});
    std::string text = format_journal(state);
    std::string digits = std::to_string(value);
    EXPECT_NE(text.find("\nsequence " + digits + "\nrequest " + digits + " 0000000000000000 REQDIR.IN\n"),
              std::string::npos)
        << text;
    std::optional<JournalState> back = parse_journal(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->requests.at(0).answered, value);
  }
}

// Digests are written as sixteen lower-case hexadecimal digits, most
// significant first: each digit value (the 9/a edge above all) in each
// place, and single bits at the halves' edges.
TEST(JournalText, WritesDigestsOfEveryDigitInEachPlaceInHexadecimal) {
  std::vector<uint64_t> values = {0, ~0ull, 1ull << 63, 1ull << 32, (1ull << 32) - 1, 1ull << 31,
                                  0x9a9a9a9a9a9a9a9aull, 0xa9a9a9a9a9a9a9a9ull, 0x0f0f0f0f0f0f0f0full};
  for (int place = 0; place < 16; ++place) {
    for (uint64_t digit = 1; digit < 16; ++digit) values.push_back(digit << (4 * place));
  }
  for (uint64_t value : values) {
    JournalState state;
    state.requests.push_back({"REQDIR.IN", 7, value, true, 9, ~value});
    char line[80];
    std::snprintf(line, sizeof line, "\nrequest 7 %016llx REQDIR.IN\nanswering 9 %016llx\n",
                  static_cast<unsigned long long>(value), static_cast<unsigned long long>(~value));
    std::string text = format_journal(state);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    std::optional<JournalState> back = parse_journal(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->requests.at(0).digest, value);
  }
}

struct JournalSlots : ::testing::Test {
  std::string slot(int i) { return env.files["VANDREL.JNL"].substr(i * kSlot, kSlot); }
  void save_both() {
    journal.save();
    journal.save();
  }

  MemoryEnv env;
  RunJournal journal{env};
};

TEST_F(JournalSlots, AShorterTextLeavesNothingOfTheLongerOneBefore) {
  journal.load();
  const std::string long_name(1500, 'L');
  journal.request(long_name).answered = 123456789;
  save_both();
  journal.drop(long_name);
  journal.request("REQDIR.IN").answered = 7;
  save_both();
  for (int i = 0; i < 2; ++i) expect_text_then_blanks(slot(i));
  EXPECT_EQ(env.files["VANDREL.JNL"].find('L'), std::string::npos);

  // And again, shorter still, after a write that was itself shorter than the slot.
  journal.drop("REQDIR.IN");
  save_both();
  for (int i = 0; i < 2; ++i) expect_text_then_blanks(slot(i));
  RunJournal again(env);
  ASSERT_TRUE(again.load());
  EXPECT_TRUE(again.state().requests.empty());
  EXPECT_EQ(again.state().sequence, journal.state().sequence);
}

TEST_F(JournalSlots, AFileThatWasNoJournalIsBlankedWholeByTheFirstWrites) {
  env.files["VANDREL.JNL"] = std::string(2 * kSlot, 'x');
  EXPECT_FALSE(journal.load());
  journal.request("REQDIR.IN").answered = 42;
  save_both();
  for (int i = 0; i < 2; ++i) expect_text_then_blanks(slot(i));
  EXPECT_EQ(env.files["VANDREL.JNL"].find('x'), std::string::npos);
  RunJournal again(env);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.request("REQDIR.IN").answered, 42u);
}

}  // namespace
}  // namespace vandrel::testing
