// The rotation file read through the host's own files, at the sizes where
// the reading changes its way: one small read, a file read whole, and one
// too large to be read whole.

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "support/platform_temp_folder.h"
#include "reply/trailer.h"

namespace vandrel {
namespace {

using platform::testing::read_host_file;
using platform::testing::ScopedEnv;
using platform::testing::TempFolder;

// A rotation file with the counter " 3" padded to 6 bytes, then lines
// "line 1", "line 2", ... padded with dots so that the file is about
// `size` bytes long.
std::string rotation_file(size_t size) {
  std::string file = " 3    \r\n";
  for (int i = 1; file.size() < size; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(60, '.');
    file += line + "\r\n";
  }
  return file;
}

TEST(RotatingLine, EveryFileSizeGivesTheCountedLineAndAdvancesTheCounter) {
  TempFolder folder;
  ScopedEnv drive("VANDREL_DRIVE_D", folder.path());
  auto env = platform::make_host_env(0, nullptr);
  for (size_t size : {size_t{300}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{5000},
                      size_t{64 * 1024}, size_t{70 * 1024}}) {
    std::string before = rotation_file(size);
    folder.write_file("ROTATE.TRL", before);
    std::string line;
    ASSERT_TRUE(take_rotating_line(*env, "D:\\ROTATE.TRL", line)) << size;
    EXPECT_TRUE(line.starts_with("line 2 ")) << size << ": " << line;
    std::string after = read_host_file(folder / "ROTATE.TRL");
    EXPECT_EQ(after.substr(0, 8), " 4    \r\n") << size;
    EXPECT_EQ(after.substr(8), before.substr(8)) << size;
  }
}

TEST(RotatingLine, ACounterPastTheLastLineStartsAgain) {
  TempFolder folder;
  ScopedEnv drive("VANDREL_DRIVE_D", folder.path());
  auto env = platform::make_host_env(0, nullptr);
  for (size_t size : {size_t{100}, size_t{5000}, size_t{70 * 1024}}) {
    std::string before = rotation_file(size);
    before.replace(0, 6, " 9999 ");
    folder.write_file("ROTATE.TRL", before);
    std::string line;
    ASSERT_TRUE(take_rotating_line(*env, "D:\\ROTATE.TRL", line)) << size;
    // The last line is taken and the next reply starts at line 2 again.
    EXPECT_EQ(line, before.substr(before.rfind("line "), 60)) << size;
    EXPECT_EQ(read_host_file(folder / "ROTATE.TRL").substr(0, 8), " 2    \r\n") << size;
  }
}

// One reply after another, the list changed now and then between them: each
// reply gets the line of the file as it is then, whatever the replies before
// it read.
TEST(RotatingLine, EachReplyReadsTheListAsItIsThen) {
  TempFolder folder;
  ScopedEnv drive("VANDREL_DRIVE_D", folder.path());
  auto env = platform::make_host_env(0, nullptr);
  struct Step {
    const char* write;  // written before the reply; null: the file as the reply before left it
    bool taken;
    const char* line;
    const char* after;  // the file after the reply
  } steps[] = {
      {" 2    \r\nA\r\nB\r\nC\r\n", true, "A", " 3    \r\nA\r\nB\r\nC\r\n"},
      {nullptr, true, "B", " 4    \r\nA\r\nB\r\nC\r\n"},
      {nullptr, true, "C", " 2    \r\nA\r\nB\r\nC\r\n"},  // the last line: round again
      {" 3    \r\nX\r\nY\r\nZ\r\n", true, "Y", " 4    \r\nX\r\nY\r\nZ\r\n"},  // same length
      {" 3    \r\nX\r\n\r\nZ\r\nW\r\n", true, "X", " 4    \r\nX\r\n\r\nZ\r\nW\r\n"},  // an empty line
      {" 2    \r\n", false, "", " 2    \r\n"},  // no list at all
      {" 2    \r", false, "", " 2    \r"},
      {" 2    \nP\rQ\n", true, "P", " 3    \nP\rQ\n"},
      {nullptr, true, "Q", " 2    \nP\rQ\n"},
      {" 9    \r\nA\r\nB", true, "B", " 2    \r\nA\r\nB"},  // past the end, the last line unended
      {" 2    \r\nA\r\nB\r\nC\r\n", true, "A", " 3    \r\nA\r\nB\r\nC\r\n"},  // the first list again
  };
  for (const Step& step : steps) {
    if (step.write) folder.write_file("ROTATE.TRL", step.write);
    std::string line = "left over";
    EXPECT_EQ(take_rotating_line(*env, "D:\\ROTATE.TRL", line), step.taken) << step.line;
    EXPECT_EQ(line, step.line);
    EXPECT_EQ(read_host_file(folder / "ROTATE.TRL"), step.after) << step.line;
  }
}

// The next counter is written over the counter line only where it fits
// its width, padded with blanks to it; a wider one leaves the line as it
// was (the same line comes again), however wide the line is.
TEST(RotatingLine, TheNextCounterFillsTheCounterLinesWidthOrIsNotWritten) {
  TempFolder folder;
  ScopedEnv drive("VANDREL_DRIVE_D", folder.path());
  auto env = platform::make_host_env(0, nullptr);
  std::string list;
  for (int i = 1; i <= 12; ++i) list += "L" + std::to_string(i) + "\r\n";
  struct Case {
    std::string counter, line, after;
  } cases[] = {
      {" 9", "L8", " 9"},  // " 10" is wider than the line
      {" 9 ", "L8", " 10"},
      {" 3     ", "L2", " 4     "},
      {" 5" + std::string(40, ' '), "L4", " 6" + std::string(40, ' ')},
      {" 12" + std::string(40, ' '), "L11", " 13" + std::string(40, ' ')},
  };
  for (const Case& c : cases) {
    folder.write_file("ROTATE.TRL", c.counter + "\r\n" + list);
    std::string line;
    EXPECT_TRUE(take_rotating_line(*env, "D:\\ROTATE.TRL", line)) << c.counter;
    EXPECT_EQ(line, c.line) << c.counter;
    EXPECT_EQ(read_host_file(folder / "ROTATE.TRL"), c.after + "\r\n" + list) << "[" << c.counter << "]";
  }
}

}  // namespace
}  // namespace vandrel
