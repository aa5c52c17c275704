// The run journal's two slots on disk: each holds the latest text written
// to it and blanks after it, whatever stood there before (a longer text of
// an earlier write, the bytes of a file that was no journal), and the load
// reads back the latest state.

#include <gtest/gtest.h>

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
