/*
 * Feeds console_safe a table of texts and checks that control bytes, 127 among them, come back as
 * one point apiece, so the length stays the same, while printable text passes unchanged.
 */
#include "platform/console_text.h"

#include <gtest/gtest.h>

namespace vandrel::platform {
namespace {

TEST(ConsoleText, ControlCharactersBecomePoints) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"Q1AAA@Q9BBS", "Q1AAA@Q9BBS"},
      {"\x1b[2J\x1b]0;owned\x07", ".[2J.]0;owned."},
      {"a\r\nb\tc", "a..b.c"},
      {std::string_view("\0\x1f\x7f", 3), "..."},
      {"\x80\xe9\xff ~", "\x80\xe9\xff ~"},  // bytes above 127 are text
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console_safe(c.text), c.shown) << "text '" << c.text << "'";
  }
}

}  // namespace
}  // namespace vandrel::platform
