// The bounded line reader of vandrel-report: line ends of every kind and
// across the reads, and lines longer than its buffer, which come as their
// head and their length whatever their size.

#include <gtest/gtest.h>

#include "report/bounded_lines.h"
#include "support/string_file.h"

namespace vandrel::report {
namespace {

constexpr size_t kBuffer = BoundedLineReader::kBufferSize;
constexpr size_t kHead = BoundedLineReader::kLongLineHead;

struct Line {
  std::string text;
  uint64_t length;
  bool operator==(const Line&) const = default;
};

std::vector<Line> read_all(const std::string& content, size_t piece) {
  BoundedLineReader in(testing::string_file(content, piece));
  std::vector<Line> lines;
  BoundedLine line;
  while (in.next(line)) lines.push_back(Line{std::string(line.text), line.length});
  return lines;
}

TEST(ReportBoundedLines, LineEndsAndLongLines) {
  const std::string fits(kBuffer - 1, 'f');
  const std::string over(kBuffer + 10, 'o');
  const std::string twice(2 * kBuffer, '\0');
  struct Case {
    const char* name;
    std::string content;
    std::vector<Line> lines;
  } cases[] = {
      {"every line end", "a\r\nb\rc\nd", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}},
      {"empty lines", "a\r\n\r\n\n\r", {{"a", 1}, {"", 0}, {"", 0}, {"", 0}}},
      {"nothing", "", {}},
      {"a line that just fits", fits + "\r\nz", {{fits, kBuffer - 1}, {"z", 1}}},
      {"a line longer than the buffer", over + "\r\nz\r\n",
       {{std::string(kHead, 'o'), kBuffer + 10}, {"z", 1}}},
      {"a long line ending in CR LF across reads", twice + "\r\nz",
       {{std::string(kHead, '\0'), 2 * kBuffer}, {"z", 1}}},
      {"a long line without an end", over, {{std::string(kHead, 'o'), kBuffer + 10}}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{7}, kBuffer - 1, size_t{1} << 20}) {
      if (piece == 1 && c.content.size() > 10000) continue;  // slow, and no other cut
      EXPECT_EQ(read_all(c.content, piece), c.lines) << c.name << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace vandrel::report
