// The rest of the Windows Env: the command tail, the environment, the clock,
// free memory and the console off a console window.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/env.h"
#include "platform/win32/windows_api.h"
#include "win32_test_folder.h"

namespace vandrel::platform {
namespace {

TEST(Win32Env, TheCommandTailJoinsTheArgumentsWithOneBlank) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  };
  // The first argument, the program's own name, is left out; blanks inside an argument are kept,
  // so "/AREQ2  " keeps its two at the end.
  const Case cases[] = {
      {{"vandrel.exe"}, ""},
      {{"vandrel.exe", "/AREQ2"}, "/AREQ2"},
      {{"vandrel.exe", "/AREQ2  "}, "/AREQ2  "},
      {{"vandrel.exe", "/A", "REQ*.IN"}, "/A REQ*.IN"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // argv takes writable char pointers, which the const case cannot give. The pointers lead into
    // copies, which is full before the loop and outlives env.
    std::vector<std::string> copies = c.args;
    for (std::string& a : copies) argv.push_back(a.data());
    auto env = make_host_env(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(env->command_tail(), c.tail) << c.tail;
  }
}

TEST(Win32Env, EnvironmentVariablesOfAnyLength) {
  auto env = make_host_env(0, nullptr);
  const std::string long_value(1000, 'v');
  ::SetEnvironmentVariableA("VANDREL_TEST_SHORT", "153");
  ::SetEnvironmentVariableA("VANDREL_TEST_LONG", long_value.c_str());
  ::SetEnvironmentVariableA("VANDREL_TEST_UNSET", nullptr);
  EXPECT_EQ(env->get_env("VANDREL_TEST_SHORT"), "153");
  EXPECT_EQ(env->get_env("vandrel_test_short"), "153") << "names ignore case on Windows";
  EXPECT_EQ(env->get_env("VANDREL_TEST_LONG"), long_value);
  EXPECT_EQ(env->get_env("VANDREL_TEST_UNSET"), "");
  EXPECT_EQ(env->get_env(""), "");
  EXPECT_EQ(env->get_env("A=B"), "");
  // The length 20 takes in the zero and the X behind it. As a C string the name would end after 18
  // characters and give "153".
  EXPECT_EQ(env->get_env(std::string("VANDREL_TEST_SHORT\0X", 20)), "");
}

TEST(Win32Env, ClockAndMemory) {
  auto env = make_host_env(0, nullptr);
  ClockReading now = env->now();
  // Only the shape is checked, since the clock moves on.
  EXPECT_TRUE(std::regex_match(now.date, std::regex(R"((0[1-9]|1[0-2])-[0-3]\d-\d{4})")))
      << now.date;
  EXPECT_TRUE(std::regex_match(now.time, std::regex(R"([0-2]\d:[0-5]\d:[0-5]\d)"))) << now.time;
  EXPECT_GT(env->free_memory(), 0u);
}

TEST(Win32Env, AConsoleThatIsNoConsoleWindowWritesPlainLines) {
  // Standard output in a file, as when a BBS starts the program.
  testing::WinTestFolder folder;
  const std::string path = folder / "console.txt";
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
  {
    // The file is standard output before the Env is made, and the Env is gone before the old
    // handle is put back and the file closed, so the console output lands in it.
    auto env = make_host_env(0, nullptr);
    Console& console = env->console();
    EXPECT_FALSE(console.is_terminal());
    EXPECT_EQ(console.cursor().row, 1);
    EXPECT_EQ(console.cursor().col, 1);
    console.place_cursor(CursorPosition{5, 7});
    console.status_line("SRV>: Q1\x1b[2JAAA");
    console.write("no line end", false);
    console.write("line\r\nend", true);
    console.bell();
  }
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(file);
  // Control characters inside a text become dots, one each: 1Bh gives "." and CR LF gives "..".
  // Each of the three texts gets a line end of its own, whether the second argument is false or
  // true, and placing the cursor and ringing the bell leave no bytes.
  EXPECT_EQ(folder.read_file("console.txt"), "SRV>: Q1.[2JAAA\nno line end\nline..end\n");
}

}  // namespace
}  // namespace vandrel::platform
