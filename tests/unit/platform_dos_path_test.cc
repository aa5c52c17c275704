/*
 * Checks how path text is cut up, on literals alone, with no folder or drive variable set up.
 * split_dos_path gives the drive, the root flag, the components and the trailing separator;
 * split_folder_and_pattern cuts a search path in two. Components are compared as one string, built
 * by joined.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel::platform {
namespace {

// The brackets keep the boundaries visible, so two components [a][b] cannot pass for one component
// ab.
std::string joined(const std::vector<std::string_view>& components) {
  std::string text;
  for (std::string_view c : components) {
    text += '[';
    text += c;
    text += ']';
  }
  return text;
}

TEST(DosPath, SplitsDriveRootAndComponents) {
  struct Case {
    std::string_view path;
    char drive;
    bool absolute;
    std::string_view components;
    bool ends_in_separator;
  };
  // A drive alone is no root: D:FILES has the drive D but is not absolute. A digit before the
  // colon makes no drive, so 1:X stays one component. Doubled separators add no component.
  const Case cases[] = {
      {"D:\\FILES\\DOCS\\", 'D', true, "[FILES][DOCS]", true},
      {"d:/files/x", 'D', true, "[files][x]", false},
      {"D:FILES\\INDEX", 'D', false, "[FILES][INDEX]", false},
      {"D:", 'D', false, "", false},
      {"FILES\\INDEX", 0, false, "[FILES][INDEX]", false},
      {"/srv/bbs/files/", 0, true, "[srv][bbs][files]", true},
      {"A\\\\B//C", 0, false, "[A][B][C]", false},
      {"mixed/sep\\arator", 0, false, "[mixed][sep][arator]", false},
      {"..\\UP\\.", 0, false, "[..][UP][.]", false},
      {"1:X", 0, false, "[1:X]", false},
      {"", 0, false, "", false},
  };
  for (const Case& c : cases) {
    DosPath parts = split_dos_path(c.path);
    EXPECT_EQ(parts.drive, c.drive) << "path '" << c.path << "'";
    EXPECT_EQ(parts.absolute, c.absolute) << "path '" << c.path << "'";
    EXPECT_EQ(joined(parts.components), c.components) << "path '" << c.path << "'";
    EXPECT_EQ(parts.ends_in_separator, c.ends_in_separator) << "path '" << c.path << "'";
  }
}

TEST(DosPath, SplitsFolderFromPattern) {
  struct Case {
    std::string_view path;
    std::string_view folder;
    std::string_view pattern;
  };
  // The cut comes after the last separator of either kind, or after the drive's colon where no
  // separator follows, so folder and pattern put together give the path again.
  const Case cases[] = {
      {"D:\\FILES\\*.ZIP", "D:\\FILES\\", "*.ZIP"},
      {"D:*.ZIP", "D:", "*.ZIP"},
      {"D:", "D:", ""},
      {"*.ZIP", "", "*.ZIP"},
      {"/srv/files/", "/srv/files/", ""},
      {"a/b\\c", "a/b\\", "c"},
      {"\\INDEX", "\\", "INDEX"},
  };
  for (const Case& c : cases) {
    FolderAndPattern split = split_folder_and_pattern(c.path);
    EXPECT_EQ(split.folder, c.folder) << "path '" << c.path << "'";
    EXPECT_EQ(split.pattern, c.pattern) << "path '" << c.path << "'";
  }
}

}  // namespace
}  // namespace vandrel::platform
