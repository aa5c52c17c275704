/*
 * Checks how text is split into lines by feeding it to the reader in pieces of a chosen size and
 * comparing the result with tables of expected lines. One helper does the reading for most tests.
 * The check on whole copying uses it too: it writes the lines back with CR LF and compares them
 * with the source. The last tests cover a line longer than a piece and a read past the end.
 */
#include "base/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/error.h"
#include "support/string_file.h"

namespace vandrel {
namespace {

std::vector<std::string> all_lines(const std::string& content, size_t piece) {
  LineReader in(testing::string_file(content, piece));
  // The end is asked for before a line is read, since a read at the end throws; empty content
  // therefore gives no lines, not one empty line.
  std::vector<std::string> lines;
  while (!in.at_end()) lines.emplace_back(in.read_line());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, EveryKindOfLineEndEndsALine) {
  struct Case {
    const char* name;
    std::string content;
    Lines lines;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"no end on the last line", "a\r\nb", {"a", "b"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"NUL bytes stay in the line", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    // Reads of one byte part a CR from its LF, and the pair must still count as one line end.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1} << 20, testing::kHeldInMemory}) {
      EXPECT_EQ(all_lines(c.content, piece), c.lines) << c.name << ", reads of " << piece;
    }
  }
}

// A file that is only CR LF lines may be copied whole where its lines would
// be written one by one with CR LF: exactly when that gives its bytes back.
TEST(CrlfLines, AreTheBytesThatLineByLineGivesBack) {
  struct Case {
    std::string content;
    bool crlf_lines;
  } cases[] = {
      {"", false},  // no line at all: nothing to copy either way
      {"a\r\nb\r\n", true},     {"\r\n\r\nx\r\n", true},  {std::string("a\0b\x1a\r\n", 6), true},
      {"\r\n", true},           {"a\r\nb", false},         {"a\nb\r\n", false},
      {"a\r\nb\rc\r\n", false}, {"a\r\r\n", false},        {"a\n\r\n", false},
      {"\n", false},            {"\r", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_crlf_lines(c.content), c.crlf_lines) << "'" << c.content << "'";
    std::string written;
    for (const std::string& line : all_lines(c.content, testing::kHeldInMemory)) written += line + "\r\n";
    // Empty content is the exception: no lines write back as "", which equals it, yet
    // is_crlf_lines is false. "a\r\nb" comes back two bytes longer, so it differs.
    EXPECT_EQ(written == c.content, c.crlf_lines || c.content.empty()) << "'" << c.content << "'";
  }
}

TEST(LineReader, ALineLongerThanTheBufferComesWhole) {
  // 614400 bytes in pieces of 100000 span seven pieces.
  std::string longline(600 * 1024, 'x');
  Lines lines = all_lines(longline + "\r\nnext\r\n", 100000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], longline);
  EXPECT_EQ(lines[1], "next");
}

TEST(LineReader, ReadingAtTheEndIsError62) {
  LineReader in(testing::string_file("only\r\n"));
  in.read_line();
  // The closing CR LF leaves no empty line after it, so one read reaches the end and the error
  // must come from the second.
  ASSERT_TRUE(in.at_end());
  try {
    in.read_line();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kInputPastEndOfFile);
  }
}

}  // namespace
}  // namespace vandrel
