/*
 * Checks what the host environment reports about the process: its command tail, variables, clock
 * and free memory, and the answer of a multiplex call that finds no program to run.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/env.h"
#include "platform/multiplex_call.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(HostEnv, CommandTailJoinsTheArgumentsWithOneBlank) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  // The program's own name is dropped and blanks inside an argument survive. An empty last
  // argument still gets its separator, so /A, B and an empty one give a tail ending in a blank.
  const Case cases[] = {
      {{"vandrel"}, ""},
      {{"vandrel", "/AREQ2"}, "/AREQ2"},
      {{"vandrel", "/AREQ2  "}, "/AREQ2  "},
      {{"vandrel", "/A", "B", ""}, "/A B "},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The pointers borrow from c.args, which outlives env in this loop.
    for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
    auto env = make_host_env(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(env->command_tail(), c.tail) << "expected '" << c.tail << "'";
  }
}

TEST(HostEnv, EnvironmentVariablesAreEmptyWhenUnset) {
  ScopedEnv samapi("SAMAPI", "153");
  ::unsetenv("VANDREL_TEST_UNSET");
  auto env = make_host_env(0, nullptr);
  EXPECT_EQ(env->get_env("SAMAPI"), "153");
  EXPECT_EQ(env->get_env("VANDREL_TEST_UNSET"), "");
  // The eight bytes hold a zero after SAMAPI. Cut at that zero, the name would wrongly find 153.
  EXPECT_EQ(env->get_env(std::string_view("SAMAPI\0X", 8)), "");
}

TEST(HostEnv, ClockAndMemoryAreReadable) {
  auto env = make_host_env(0, nullptr);
  ClockReading reading = env->now();
  EXPECT_TRUE(std::regex_match(reading.date, std::regex(R"(\d\d-\d\d-\d{4})"))) << reading.date;
  EXPECT_TRUE(std::regex_match(reading.time, std::regex(R"(\d\d:\d\d:\d\d)"))) << reading.time;
  EXPECT_GT(env->free_memory(), 0u);
}

TEST(HostEnv, MultiplexWithNoProgramLeavesAxAndBufferUnchanged) {
  TempFolder empty;
  ScopedEnv dir("SAMAPI_DIR", empty.path());
  auto env = make_host_env(0, nullptr);
  // The folder is empty, so no program can answer, and the inputs must come back as they were.
  MultiplexAnswer answer = multiplex_call(*env, 0x9900, "", std::string(4, 'x'));
  EXPECT_EQ(answer.ax, 0x9900);
  EXPECT_EQ(answer.es_di, "xxxx");
}

}  // namespace
}  // namespace vandrel::platform
