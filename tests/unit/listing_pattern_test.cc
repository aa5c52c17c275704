#include "services/listing_pattern.h"

#include <gtest/gtest.h>

namespace vandrel::services {
namespace {

struct PatternCase {
  const char* argument;
  const char* pattern;       // as rewritten, for the subject tail
  const char* folder;        // below the area, resolved
  const char* file_pattern;  // looked for in that folder
  const char* upload_marker;
  bool searchable;
};

TEST(ListingPattern, RewritesThePatternAndResolvesItsFolder) {
  const PatternCase cases[] = {
      {"", "*.*", "", "*.*", "", true},
      {"*.ZIP", "*.ZIP", "", "*.ZIP", "", true},
      {"README.TXT", "README.TXT", "", "README.TXT", "", true},
      {"UPL", "*.*", "UPL\\", "*.*", "\\UPL\\", true},
      {"UPL\\*.ZIP", "*.ZIP", "UPL\\", "*.ZIP", "\\UPL\\", true},
      {"ABC\\*.ZIP", "*.ZIP", "UPL\\", "*.ZIP", "\\UPL\\", true},
      {"UPL\\", "*.*", "UPL\\", "*.*", "\\UPL\\", true},
      {"X\\UPL", "*.*", "UPL\\UPL\\", "*.*", "\\UPL\\", true},
      {"X\\123456789012345678901234", "12345678901234567890", "UPL\\", "12345678901234567890", "\\UPL\\",
       true},
      // A slash is a folder separator too, but only a backslash asks for
      // the upload folder: these name folders of the area itself.
      {"UPL/*.*", "UPL/*.*", "UPL\\", "*.*", "", true},
      {"SUB/*.ZIP", "SUB/*.ZIP", "SUB\\", "*.ZIP", "", true},
      {"SUB/", "SUB/", "SUB\\", "*.*", "", true},
      {"A/B/./C.TXT", "A/B/./C.TXT", "A\\B\\", "C.TXT", "", true},
      {"UPL/../*.*", "UPL/../*.*", "", "*.*", "", true},
      {"./*.ZIP", "./*.ZIP", "", "*.ZIP", "", true},
      // After the upload folder, the rest of the path is followed below it.
      {"UPL\\SUB\\*.ZIP", "SUB\\*.ZIP", "UPL\\SUB\\", "*.ZIP", "\\UPL\\", true},
      {"A\\B\\*.ZIP", "B\\*.ZIP", "UPL\\B\\", "*.ZIP", "\\UPL\\", true},
      {"A\\B/C", "B/C", "UPL\\B\\", "C", "\\UPL\\", true},
      // `..` drops the folder before it, the upload folder too.
      {"UPL\\..\\*.ZIP", "..\\*.ZIP", "", "*.ZIP", "\\UPL\\", true},
      {"..\\..\\*.*", "..\\*.*", "", "*.*", "\\UPL\\", true},
      {"X\\SUB\\..\\*.*", "SUB\\..\\*.*", "UPL\\", "*.*", "\\UPL\\", true},
      // The backslash after ".." is the upload form: what stands before it
      // is ignored, so this one stays in the area.
      {"..\\*.*", "*.*", "UPL\\", "*.*", "\\UPL\\", true},
      {"C:\\AUTOEXEC.BAT", "AUTOEXEC.BAT", "UPL\\", "AUTOEXEC.BAT", "\\UPL\\", true},
      // Climbing above the area's folder.
      {"UPL\\..\\..\\*.*", "..\\..\\*.*", "", "", "\\UPL\\", false},
      {"X\\..\\..\\..\\*.*", "..\\..\\..\\*.*", "", "", "\\UPL\\", false},
      {"../*.*", "../*.*", "", "", "", false},
      {"./../*", "./../*", "", "", "", false},
      {"SUB/../../*", "SUB/../../*", "", "", "", false},
      // A root, in first place or after the upload form's backslash.
      {"\\*.ZIP", "\\*.ZIP", "", "", "", false},
      {"/*.ZIP", "/*.ZIP", "", "", "", false},
      {"X\\\\*.ZIP", "\\*.ZIP", "", "", "\\UPL\\", false},
      {"X\\/ETC/*", "/ETC/*", "", "", "\\UPL\\", false},
      // A drive, wherever its colon stands.
      {"C:*.*", "C:*.*", "", "", "", false},
      {"D:", "D:", "", "", "", false},
      {"X\\D:*.*", "D:*.*", "", "", "\\UPL\\", false},
      {"SUB/C:/*.*", "SUB/C:/*.*", "", "", "", false},
      // The last name is a file pattern: a folder name there lists nothing.
      {"..", "..", "", "", "", false},
      {".", ".", "", "", "", false},
      {"UPL\\..", "..", "", "", "\\UPL\\", false},
      {"SUB/..", "SUB/..", "", "", "", false},
  };
  for (const PatternCase& c : cases) {
    ListingTarget target = rewrite_listing_pattern(c.argument);
    EXPECT_EQ(target.pattern, c.pattern) << c.argument;
    EXPECT_EQ(target.upload_marker, c.upload_marker) << c.argument;
    EXPECT_EQ(target.searchable, c.searchable) << c.argument;
    if (!c.searchable) continue;
    EXPECT_EQ(target.folder, c.folder) << c.argument;
    EXPECT_EQ(target.file_pattern, c.file_pattern) << c.argument;
  }
}

TEST(ListingPattern, EachFolderADotDotLeavesIsToBeLookedFor) {
  struct Case {
    const char* argument;
    std::vector<std::string> left;
  } cases[] = {
      {"SUB/*.ZIP", {}},
      {"UPL", {}},
      {"UPL\\..\\*.ZIP", {"UPL\\"}},
      {"UPL/../*.ZIP", {"UPL\\"}},
      {"X\\SUB\\..\\*.*", {"UPL\\SUB\\"}},
      {"A/B/../../*.*", {"A\\B\\", "A\\"}},
      {"A/./../B/../*.*", {"A\\", "B\\"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite_listing_pattern(c.argument).left_folders, c.left) << c.argument;
}

TEST(ListingPattern, TrailingBlanksAfterTheFolderAreDropped) {
  EXPECT_EQ(rewrite_listing_pattern("UPL\\*.ZIP   ").pattern, "*.ZIP");
  EXPECT_EQ(rewrite_listing_pattern("UPL\\    ").pattern, "*.*");
}

}  // namespace
}  // namespace vandrel::services
