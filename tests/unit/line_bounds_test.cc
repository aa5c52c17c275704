/*
 * Checks that line_start and line_end find the bounds of the line around a place, and that their
 * _words variants agree. A line starts just after the nearest CR or LF before the place, or at
 * `from`, and ends at the next CR or LF, or at the end of the text. Fixed text shows these rules,
 * then line ends are tried at each of 48 offsets, and random text is compared with two byte loops.
 */
#include "services/line_bounds.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vandrel::services {
namespace {

// Looks at the byte before `at`, so a place right after a line end is itself a line's start.
size_t plain_line_start(const std::string& s, size_t from, size_t at) {
  while (at > from && s[at - 1] != '\r' && s[at - 1] != '\n') --at;
  return at;
}

size_t plain_line_end(const std::string& s, size_t at) {
  while (at < s.size() && s[at] != '\r' && s[at] != '\n') ++at;
  return at;
}

TEST(LineBounds, FindTheLineAroundAPlace) {
  const std::string text = "first\r\nsecond line that is longer than sixteen bytes\rthird\nfourth";
  const size_t second = text.find("second"), third = text.find("third"), fourth = text.find("fourth");
  EXPECT_EQ(line_start(text.data(), 0, 3), 0u);
  EXPECT_EQ(line_start(text.data(), 0, second + 40), second);
  EXPECT_EQ(line_start(text.data(), 0, second), second) << "a place at a line's start";
  EXPECT_EQ(line_start(text.data(), second + 5, second + 40), second + 5) << "never before `from`";
  // The end is the place of the CR, 5, not of the LF after it.
  EXPECT_EQ(line_end(text.data(), 0, text.size()), 5u);
  EXPECT_EQ(line_end(text.data(), second, text.size()), third - 1);
  EXPECT_EQ(line_end(text.data(), third, text.size()), fourth - 1);
  EXPECT_EQ(line_end(text.data(), fourth, text.size()), text.size()) << "the last line has no end";
  EXPECT_EQ(line_end(text.data(), text.size(), text.size()), text.size());
}

TEST(LineBounds, SeeALineEndOnEveryByteOfAVectorAndAWord) {
  // One line end at each place of 48 bytes, and two ends in one vector:
  // the last one counts going back, the first one going forward.
  for (char end : {'\r', '\n'}) {
    for (size_t at = 0; at < 48; ++at) {
      std::string text(48, 'x');
      text[at] = end;
      ASSERT_EQ(line_start(text.data(), 0, 48), at + 1) << at;
      ASSERT_EQ(line_start_words(text.data(), 0, 48), at + 1) << at;
      ASSERT_EQ(line_end(text.data(), 0, 48), at) << at;
      ASSERT_EQ(line_end_words(text.data(), 0, 48), at) << at;
      // With `at` 14 the second end is at 17, in the next 16 bytes: line_start must give 18,
      // line_end still 14.
      if (at + 3 < 48) {
        text[at + 3] = end == '\r' ? '\n' : '\r';
        ASSERT_EQ(line_start(text.data(), 0, 48), at + 4) << at;
        ASSERT_EQ(line_start_words(text.data(), 0, 48), at + 4) << at;
        ASSERT_EQ(line_end(text.data(), 0, 48), at) << at;
        ASSERT_EQ(line_end_words(text.data(), 0, 48), at) << at;
      }
    }
  }
}

TEST(LineBounds, AgreeWithAByteLoopOnRandomText) {
  std::mt19937 random(11);
  const std::string alphabet = "ab \r\n\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    size_t length = random() % 100;
    // One byte in ten comes from the alphabet, and a third of those are line ends, so about one
    // byte in 30 ends a line.
    for (size_t i = 0; i < length; ++i) {
      // Mostly long lines, so that the 16-byte steps are taken.
      text += random() % 10 == 0 ? alphabet[random() % alphabet.size()] : 'x';
    }
    // The + 1 lets `at` be the end of the text and avoids a modulo by zero when the text is empty;
    // `from` is never past `at`.
    size_t at = random() % (text.size() + 1);
    size_t from = random() % (at + 1);
    ASSERT_EQ(line_start(text.data(), from, at), plain_line_start(text, from, at)) << text << " " << from << " " << at;
    ASSERT_EQ(line_end(text.data(), at, text.size()), plain_line_end(text, at)) << text << " " << at;
    ASSERT_EQ(line_start_words(text.data(), from, at), plain_line_start(text, from, at)) << text << " " << from << " " << at;
    ASSERT_EQ(line_end_words(text.data(), at, text.size()), plain_line_end(text, at)) << text << " " << at;
  }
}

}  // namespace
}  // namespace vandrel::services
