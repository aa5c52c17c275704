/*
 * Pins down the DOS file name rules as tables of names and expected answers: which names are
 * valid, how a wildcard pattern matches a name, which patterns do not parse, and how letters are
 * upper-cased. The functions are called directly on strings, so no file or folder is involved.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

namespace vandrel::platform {
namespace {

TEST(DosNames, ValidityFollowsTheEightPlusThreeRule) {
  struct Case {
    std::string_view name;
    bool valid;
  };
  // The limits are tried from both sides: 12345678.123 fills both parts and passes, while a ninth
  // character in the name or a fourth in the extension fails. The name with a zero byte carries an
  // explicit length, since a plain literal would end at that byte and be the valid name A.
  const Case cases[] = {
      {"INDEX", true},
      {"A", true},
      {"VANDCONF.CFG", true},
      {"12345678.123", true},
      {"lower.zip", true},
      {"FILE.Z", true},
      {"\xe9T.TXT", true},  // bytes above 127 are name characters
      {"", false},
      {".", false},
      {"..", false},
      {".PROFILE", false},
      {"INDEX.", false},
      {"123456789", false},
      {"FILE.ZIPX", false},
      {"A.B.C", false},
      {"A B", false},
      {"A\tB", false},
      {"A\x7f", false},
      {std::string_view("A\0B", 3), false},
      {"A*", false},
      {"A?", false},
      {"A\"B", false},
      {"A+B", false},
      {"A,B", false},
      {"A/B", false},
      {"A:B", false},
      {"A;B", false},
      {"A<B", false},
      {"A=B", false},
      {"A>B", false},
      {"A[B", false},
      {"A\\B", false},
      {"A]B", false},
      {"A|B", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_dos_name(c.name), c.valid) << "name '" << c.name << "'";
  }
}

TEST(DosNames, WildcardsMatchByTheDosRules) {
  struct Case {
    std::string_view name;  // upper-cased, as the search compares it
    std::string_view pattern;
    bool matches;
  };
  const Case cases[] = {
      {"INDEX", "*.*", true},
      {"FILE.ZIP", "*.*", true},
      {"FILE.ZIP", "*.ZIP", true},
      {"FILE.ZIP", "*.zip", true},
      {"FILE.ARC", "*.ZIP", false},
      {"ZIP", "*.ZIP", false},
      {"ABC.TXT", "A?C.*", true},
      {"ABC", "A?C.*", true},
      {"AC.TXT", "A?C.*", false},   // ? matches nothing only at the end
      {"ABBC.TXT", "A?C.*", false},
      {"ABC", "???", true},
      {"AB", "???", true},
      {"A", "???", true},
      {"ABCD", "???", false},
      {"ABC.TXT", "???", false},  // no point in the pattern: no extension
      {"FILE.Z", "*.Z??", true},
      {"FILE.ZI", "*.Z?", true},
      {"FILE.ZIP", "*.Z?", false},
      {"INDEX", "INDEX", true},
      {"INDEX.TXT", "INDEX", false},
      {"INDEXES", "INDEX", false},
      {"INDEX", "*", true},
      {"INDEX.TXT", "*", false},
      {"INDEX", "*.", true},
      {"INDEX", "", true},  // an empty pattern is *.*
      {"INDEX.TXT", "", true},
      {"FILE.ZIP", "F*", false},
      {"FILE.ZIP", "F*.*", true},
      {"FILE.ZIP", "F?LE.Z?P", true},
      {"FILE.ZIP", "*E.ZIP", true},               // DOS ignores what follows a star
      {"VERYLONG.TXT", "VERYLONGNAME.TXT", true},  // DOS cuts a long part
      {"FILE.ZIP", "FILE.ZIP.ZIP", false},         // invalid patterns match nothing
      {"A B", "A B", false},
      {"FILE.ZIP", "*.Z|P", false},
      {"FILE.ZIP", "+*.*", false},
      // One part fixed, the other all wild cards.
      {"FILE", "FILE.*", true},
      {"FILES.ZIP", "FILE.*", false},
      {"ABCDEFGH.ZIP", "ABCDEFGH.*", true},
      {"ABCDEFGH.ZIP", "ABCDEFG.*", false},
      {"ABCDEFGH", "*.", true},
      {"A.B", "*.", false},
      {"A.ZIP", "*.ZI", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_match(c.name, c.pattern), c.matches)
        << "name '" << c.name << "' pattern '" << c.pattern << "'";
  }
}

TEST(DosNames, InvalidPatternsParseToNothing) {
  // A pattern that breaks the name rules yields no DosPattern at all, which a caller can tell
  // apart from a valid pattern that happens to match nothing.
  for (std::string_view pattern : {"A.B.C", "A B", "*.Z|P", "A\x01", "A:B"}) {
    EXPECT_FALSE(DosPattern::parse(pattern)) << "pattern '" << pattern << "'";
  }
}

TEST(DosNames, UpperCasingTouchesOnlyAsciiLetters) {
  // The byte 0xe9 comes through unchanged, so the result does not depend on a code page or locale.
  EXPECT_EQ(dos_upper("abz.Zip\xe9"), "ABZ.ZIP\xe9");
}

}  // namespace
}  // namespace vandrel::platform
