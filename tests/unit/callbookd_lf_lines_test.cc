// The block reader of line-feed-ended lines that the ULS import reads with.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "callbookd/lf_lines.h"

namespace vandrel::callbook {
namespace {

// Each line read, with "<cut>" after one that the input ended.
std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  LfLines lines(in);
  std::vector<std::string> out;
  std::string_view line;
  bool ended = false;
  while (lines.next(line, ended)) out.push_back(std::string(line) + (ended ? "" : "<cut>"));
  return out;
}

TEST(LfLines, SplitsAtLineFeedsAlone) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\rc\n", {"a\r", "b\rc"}},
      {"\n\nx", {"", "", "x<cut>"}},
      {"last", {"last<cut>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << c.text;
}

TEST(LfLines, LinesAcrossAndBeyondTheBlock) {
  // Lines that straddle the 1 MiB block, and one three blocks long.
  std::string shorter(1000, 's');
  std::string longest(3 << 20, 'l');
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; i < 2000; ++i) {
    text += shorter + std::to_string(i) + "\n";
    want.push_back(shorter + std::to_string(i));
  }
  text += longest + "\n" + "end";
  want.push_back(longest);
  want.push_back("end<cut>");
  EXPECT_EQ(lines_of(text), want);
}

}  // namespace
}  // namespace vandrel::callbook
