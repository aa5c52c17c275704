#include "services/listing_pattern.h"

#include <gtest/gtest.h>

namespace vandrel::services {
namespace {

struct PatternCase {
  const char* argument;
  const char* pattern;
  const char* folder_suffix;
  const char* upload_marker;
  bool searchable;
};

TEST(ListingPattern, RewritesThePatternAndFindsTheFolder) {
  const PatternCase cases[] = {
      {"", "*.*", "", "", true},
      {"*.ZIP", "*.ZIP", "", "", true},
      {"README.TXT", "README.TXT", "", "", true},
      {"UPL", "*.*", "UPL\\", "\\UPL\\", true},
      {"UPL\\*.ZIP", "*.ZIP", "UPL\\", "\\UPL\\", true},
      {"ABC\\*.ZIP", "*.ZIP", "UPL\\", "\\UPL\\", true},
      {"UPL\\", "*.*", "UPL\\", "\\UPL\\", true},
      {"X\\UPL", "*.*", "UPL\\UPL\\", "\\UPL\\", true},
      {"X\\123456789012345678901234", "12345678901234567890", "UPL\\", "\\UPL\\", true},
      // A backslash in first place is a root, not the upload form.
      {"\\*.ZIP", "\\*.ZIP", "", "", false},
      {"\\UPL\\*.ZIP", "*.ZIP", "UPL\\", "\\UPL\\", true},
      {"/*.ZIP", "/*.ZIP", "", "", false},
      // The backslash after ".." is the upload form: what stands before it
      // is ignored, so this one stays in the area.
      {"..\\*.*", "*.*", "UPL\\", "\\UPL\\", true},
      {"X\\..\\*.*", "..\\*.*", "UPL\\", "\\UPL\\", false},
      {"UPL\\..\\..\\*.*", "..\\..\\*.*", "UPL\\", "\\UPL\\", false},
      {"../*.*", "../*.*", "", "", false},
      {"..", "..", "", "", false},
      {".", ".", "", "", false},
      {"C:*.*", "C:*.*", "", "", false},
      {"C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", "UPL\\", "\\UPL\\", true},
      {"D:", "D:", "", "", false},
      // Whatever folder is left after the rewrite is not walked into.
      {"UPL/*.ZIP", "UPL/*.ZIP", "", "", false},
      {"A\\B\\*.ZIP", "B\\*.ZIP", "UPL\\", "\\UPL\\", false},
      {"A\\B/C", "B/C", "UPL\\", "\\UPL\\", false},
      {"*.Z\x01P", "*.Z\x01P", "", "", false},
  };
  for (const PatternCase& c : cases) {
    ListingTarget target = rewrite_listing_pattern(c.argument);
    EXPECT_EQ(target.pattern, c.pattern) << c.argument;
    EXPECT_EQ(target.folder_suffix, c.folder_suffix) << c.argument;
    EXPECT_EQ(target.upload_marker, c.upload_marker) << c.argument;
    EXPECT_EQ(target.searchable, c.searchable) << c.argument;
  }
}

TEST(ListingPattern, TrailingBlanksAfterTheFolderAreDropped) {
  EXPECT_EQ(rewrite_listing_pattern("UPL\\*.ZIP   ").pattern, "*.ZIP");
  EXPECT_EQ(rewrite_listing_pattern("UPL\\    ").pattern, "*.*");
}

}  // namespace
}  // namespace vandrel::services
