/*
 * Checks how cut_directory_line splits one line into name, path and description by character
 * positions alone, and which lines it refuses with Error.
 */
#include "setup/setup_file.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace vandrel {
namespace {

TEST(DirectoryLine, IsCutByThePositionsOfTildesAndBlanks) {
  struct Case {
    const char* line;
    const char* name;
    // The last line has no tilde, so name and path both start at its second character and end at
    // the next blank: DOCS twice.
    const char* path;
    // Starts three characters after the blank that ends the path, less leading blanks; trailing
    // blanks stay.
    const char* desc;
  } cases[] = {
      {"~ DOCS ~ D:\\FILES\\DOCS\\ ~ Manuals and guides", "DOCS", "D:\\FILES\\DOCS\\",
       "Manuals and guides"},
      {"~  DOCS ~ D:\\FILES\\DOCS\\ ~ Manuals and guides", "", "D:\\FILES\\DOCS\\",
       "Manuals and guides"},
      {"~ DOCS ~ D:\\FILES\\DOCS\\ ~ ", "DOCS", "D:\\FILES\\DOCS\\", ""},
      {"~ DOCS ~ /srv/docs/ ~    Spaced out  ", "DOCS", "/srv/docs/", "Spaced out  "},
      {"xDOCS D:\\X\\ ab cd", "DOCS", "DOCS", "\\X\\ ab cd"},
  };
  for (const Case& c : cases) {
    DirectoryEntry entry = cut_directory_line(c.line);
    EXPECT_EQ(entry.name, c.name) << c.line;
    EXPECT_EQ(entry.path, c.path) << c.line;
    EXPECT_EQ(entry.desc, c.desc) << c.line;
  }
}

TEST(DirectoryLine, LinesThatCannotBeCutAreErrors) {
  // Two characters must follow the blank after the path: a closing "~ " gives an empty
  // description, a lone "~" or "x" an error.
  for (const char* line : {"", "~ DOCS", "~ DOCS ~ D:\\FILES\\DOCS\\", "~ DOCS ~ D:\\FILES\\DOCS\\ ~",
                           "~ DOCS ~ D:\\FILES\\DOCS\\ x"}) {
    EXPECT_THROW(cut_directory_line(line), Error) << "line '" << line << "'";
  }
}

}  // namespace
}  // namespace vandrel
