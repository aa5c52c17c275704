// The setting VANDREL_LOCK_WAIT: which texts are a number of seconds, and
// the wait a run takes from the environment.

#include "run/lock_wait.h"

#include <gtest/gtest.h>

#include "run/program.h"
#include "support/installation.h"
#include "support/memory_env.h"
#include "support/requests.h"

namespace vandrel {
namespace {

using std::chrono::milliseconds;

// A refused text gives no value, which is kept apart from "0", a valid wait of no time at all. A
// caller can so tell a setting to honour from one to replace by its default.
TEST(LockWait, ReadsWholeAndDecimalSecondsAndRefusesEverythingElse) {
  struct Case {
    const char* value;
    std::optional<milliseconds> wait;
  } cases[] = {
      {"300", milliseconds(300000)},
      {"0", milliseconds(0)},
      {"0.5", milliseconds(500)},
      {".25", milliseconds(250)},
      {"2.", milliseconds(2000)},
      {"1.0004", milliseconds(1000)},  // below a millisecond counts for nothing
      {"31622400", milliseconds(31622400000)},  // a year of 366 days, the longest
      {"31622401", std::nullopt},
      {"99999999999999999999999", std::nullopt},  // no overflow into a short wait
      {"", std::nullopt},
      {".", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5s", std::nullopt},
      {"1e3", std::nullopt},
      {"1,5", std::nullopt},
      {"five", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_lock_wait(c.value), c.wait) << '"' << c.value << '"';
}

// The same environment is used for all three readings, so the last one also shows that a refused
// text brings back the default and not the 12 seconds read before it.
TEST(LockWait, TheRunTakesTheSettingOrFiveMinutes) {
  testing::MemoryEnv env;
  EXPECT_EQ(lock_wait(env), std::chrono::minutes(5)) << "not set";
  env.variables["VANDREL_LOCK_WAIT"] = "12";
  EXPECT_EQ(lock_wait(env), std::chrono::seconds(12));
  env.variables["VANDREL_LOCK_WAIT"] = "twelve";
  EXPECT_EQ(lock_wait(env), std::chrono::minutes(5)) << "no number: the default";
}

// The fraction loses its trailing zeros but keeps those inside it: 1500 ms is "1.5 s", while 2005
// ms is "2.005 s". A whole number of seconds has no decimal point.
TEST(LockWait, AWaitInWordsShowsItsSeconds) {
  EXPECT_EQ(lock_wait_in_words(milliseconds(300000)), "300 s");
  EXPECT_EQ(lock_wait_in_words(milliseconds(0)), "0 s");
  EXPECT_EQ(lock_wait_in_words(milliseconds(1500)), "1.5 s");
  EXPECT_EQ(lock_wait_in_words(milliseconds(250)), "0.25 s");
  EXPECT_EQ(lock_wait_in_words(milliseconds(2005)), "2.005 s");
}

// A system on which another run holds the run lock throughout every wait.
class HeldLockEnv : public testing::MemoryEnv {
 public:
  // Returns null at once in place of a lock, so the test sees the end of a wait without spending
  // its 2.5 seconds.
  std::unique_ptr<platform::RunLock> lock_run(std::string_view path,
                                              std::chrono::milliseconds longest_wait) override {
    asked.emplace_back(path);
    waited = longest_wait;
    return nullptr;
  }
  std::vector<std::string> asked;
  // Starts at a value no accepted setting gives, so a run that never asked for the lock would not
  // pass for one that waited 0 ms.
  milliseconds waited{-1};
};

void no_lookup(std::string&, std::string&, const CallsAhead&) {}

TEST(LockWait, ARunThatDoesNotGetTheLockEndsWith75AndTouchesNothing) {
  HeldLockEnv env;
  // Setup, request and an earlier reply are all there, so a run that went on without the lock
  // would have work to do and would show it in these files.
  env.files["VANDCONF.CFG"] = testing::SetupFile{}.text();
  env.files["REQDIR.IN"] = testing::request("Q1AAA", "hello");
  env.files["REQDIR.OUT"] = "an earlier reply\r\n/EX\r\n";
  env.variables["VANDREL_LOCK_WAIT"] = "2.5";
  const testing::MemoryEnv::FileMap before = env.files;
  EXPECT_EQ(run_program(env, no_lookup), kLockWaitOverStatus);
  // Comparing the whole list also proves that the lock was asked for once, with no second try
  // after the failure.
  EXPECT_EQ(env.asked, std::vector<std::string>{"VANDREL.LCK"});
  EXPECT_EQ(env.waited, milliseconds(2500)) << "the setting is the wait";
  EXPECT_EQ(env.files, before) << "no file made, changed or removed";
  EXPECT_EQ(env.screen.lines, std::vector<std::string>{}) << "nothing on the console";
}

}  // namespace
}  // namespace vandrel
