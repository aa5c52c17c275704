// The part of a name that the answer holds: cut where a character ends, and
// where it can be, where a word ends.

#include <gtest/gtest.h>

#include <string>

#include "callbookd/name_cut.h"

namespace vandrel::callbook {
namespace {

TEST(NameCut, NamesAreCutAtWordsAndCharactersWithinTheLimit) {
  struct Case {
    const char* what;
    std::string name;
    std::string cut;  // at most 11 bytes
  };
  const Case cases[] = {
      {"fits whole", "John Smith", "John Smith"},
      {"exactly the limit", "Bartholomew", "Bartholomew"},
      {"a word that does not fit is left out", "Alice Example", "Alice"},
      // J O S É(2) blank M A R Í(2) A: the 11th byte is the first of Í
      {"UTF-8 at the cut", "JOS\xC3\x89 MAR\xC3\x8D" "A", "JOS\xC3\x89"},
      {"one UTF-8 word longer than the limit", "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89",
       "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89"},
      {"Latin-1: a byte a character", "FRAN\xC7OISXAVIER", "FRAN\xC7OISXAV"},
      {"Latin-1 word at the cut", "BJ\xD6RN ANDERSS\xD6N", "BJ\xD6RN"},
      {"a bad UTF-8 sequence makes it bytes", "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xFF",
       "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xFF"},
      {"a quoted nickname whole", "ROBERT \"BOB\" JONES", "ROBERT"},
      {"a quoted nickname that fits", "JOHN \"BUD\" SMITH", "JOHN \"BUD\""},
      {"blanks inside quotes are no word end", "\"BIG AL\" CAPONE", "\"BIG AL\""},
      {"a quoted nickname of two words, cut", "ANN \"BILLY JO\" X", "ANN"},
      {"a hyphenated name that fits", "JEAN-CLAUDE VAN DAMME", "JEAN-CLAUDE"},
      {"a hyphenated first word too long", "MARIE-CHRISTINE", "MARIE"},
      {"a hyphen after the first word is no cut", "ANNA MARIE-CHRISTINE", "ANNA"},
      {"one long word", "Bartholomews", "Bartholomew"},
      {"blanks at the end go", "Anne        x", "Anne"},
  };
  for (const Case& c : cases) {
    std::string cut = cut_name(c.name, 11);
    EXPECT_EQ(cut, c.cut) << c.what;
    EXPECT_LE(cut.size(), 11u) << c.what;
  }
}

TEST(NameCut, ValidUtf8IsTold) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x93\xBB", true},
      {"\xC3", false},          // cut short
      {"\xE9t\xE9", false},     // Latin-1
      {"\xC0\xAF", false},      // overlong
      {"\xE0\x80\xAF", false},  // overlong
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace vandrel::callbook
