#include "platform/linux/host_path.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/error.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

class HostPath : public ::testing::Test {
 protected:
  // These names are in mixed or lower case on purpose, so that an upper-case DOS path matches them
  // only through the lookup.
  HostPath() : drive_("VANDREL_DRIVE_D", folder_.path()) {
    folder_.make_folder("Files/Docs");
    folder_.write_file("Files/Docs/index");
    folder_.write_file("vandconf.cfg");
  }

  TempFolder folder_;
  ScopedEnv drive_;
};

TEST_F(HostPath, DriveLettersAndBothSeparatorsMapToTheDriveFolder) {
  folder_.make_folder("EXACT/DIR");
  const std::string root = folder_.path();
  struct Case {
    std::string path;
    std::string host;
  };
  // EXACT and DIR exist just as spelled, so these rows show the mapping alone. D:EXACT\DIR has no
  // root, yet it starts at the drive's folder as well.
  const Case cases[] = {
      {"D:\\EXACT\\DIR\\FILE", root + "/EXACT/DIR/FILE"},
      {"D:/EXACT/DIR/FILE", root + "/EXACT/DIR/FILE"},
      {"d:\\EXACT/DIR\\FILE", root + "/EXACT/DIR/FILE"},
      {"D:\\EXACT\\DIR\\", root + "/EXACT/DIR/"},
      {"D:EXACT\\DIR", root + "/EXACT/DIR"},
      {"D:", root},
      {root + "\\EXACT\\DIR", root + "/EXACT/DIR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_path(c.path), c.host) << "path '" << c.path << "'";
  }
}

TEST_F(HostPath, NamesAreFoundWithoutRegardToCase) {
  const std::string root = folder_.path();
  struct Case {
    std::string path;
    std::string host;
  };
  const Case cases[] = {
      {"D:\\VANDCONF.CFG", root + "/vandconf.cfg"},
      {"D:\\FILES\\DOCS\\INDEX", root + "/Files/Docs/index"},
      {"D:\\files\\DOCS\\", root + "/Files/Docs/"},
      // a missing name keeps the program's spelling, after the folders found
      {"D:\\FILES\\DOCS\\REQDIR.OUT", root + "/Files/Docs/REQDIR.OUT"},
      {"D:\\FILES\\NEW\\REQDIR.OUT", root + "/Files/NEW/REQDIR.OUT"},
      {"D:\\FILES\\..\\VANDCONF.CFG", root + "/Files/../vandconf.cfg"},
      // the folders as spelled, the last name or a deeper one otherwise
      {"D:\\Files\\Docs\\INDEX", root + "/Files/Docs/index"},
      {"D:\\Files\\DOCS\\INDEX", root + "/Files/Docs/index"},
      {"D:\\Files\\Docs\\NEW\\DEEPER\\X", root + "/Files/Docs/NEW/DEEPER/X"},
      {"D:\\NOPE\\..\\VANDCONF.CFG", root + "/NOPE/../VANDCONF.CFG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_path(c.path), c.host) << "path '" << c.path << "'";
  }
}

TEST_F(HostPath, AnExactSpellingIsPreferred) {
  folder_.write_file("Index");
  // Now two spellings stand side by side. A capital N is 78 and a small n is 110, so INDEX comes
  // before Index in byte order.
  folder_.write_file("INDEX");
  EXPECT_EQ(host_path("D:\\INDEX"), folder_ / "INDEX");
  EXPECT_EQ(host_path("D:\\Index"), folder_ / "Index");
  // Of several other spellings the first in byte order wins, every time.
  EXPECT_EQ(host_path("D:\\index"), folder_ / "INDEX");
}

TEST_F(HostPath, ARootWithATrailingSeparatorGivesNoDoubleSeparator) {
  // The root ends in a separator and the rest of the path begins with one; simply joined, they
  // would give two.
  ScopedEnv drive("VANDREL_DRIVE_E", folder_.path() + "/");
  EXPECT_EQ(host_path("E:\\VANDCONF.CFG"), folder_ / "vandconf.cfg");
}

// The spelling tried first must be the very path the lookup gives when
// every name exists as spelled (or none does), in every form a path takes.
TEST_F(HostPath, TheSpellingTriedFirstIsThePathTheLookupGives) {
  folder_.make_folder("EXACT/DIR");
  ScopedEnv slash("VANDREL_DRIVE_E", folder_.path() + "/");
  const std::string paths[] = {
      "D:\\EXACT\\DIR\\FILE", "D:/EXACT/DIR/", "d:EXACT\\DIR", "D:", "D:\\", "E:", "E:\\EXACT",
      "D:\\\\EXACT\\\\DIR\\\\", "D:\\.\\EXACT\\..\\EXACT", "D:\\NONE\\OF\\THIS\\",
      folder_.path() + "\\EXACT\\DIR", folder_.path() + "//EXACT/", "/", "\\", "relative\\name",
      "relative/", "", "d:", "1:\\NAME"};
  for (const std::string& path : paths) {
    EXPECT_EQ(exact_host_path(path), host_path(path)) << "path '" << path << "'";
  }
  // Spelled into room used before, by a longer or a shorter path of either
  // form, nothing of the earlier path stays.
  std::string reused = "/a/longer/path/left/by/an/earlier/open/of/many/names/AND.LOG";
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < std::size(paths); ++i) {
      const std::string& path = paths[pass == 0 ? i : std::size(paths) - 1 - i];
      exact_host_path_into(path, reused);
      EXPECT_EQ(reused, host_path(path)) << "path '" << path << "'";
    }
  }
  for (const std::string& path : {std::string("Q:\\X"), std::string("D:\\IN\0DEX", 9)}) {
    ::unsetenv("VANDREL_DRIVE_Q");
    EXPECT_THROW(exact_host_path(path), Error) << "path '" << path << "'";
  }
}

// A backslash, a 00h byte or two `/` in a row is seen wherever it stands
// in a path of any length (the paths are spelled in the folder's own, where
// no name exists); a single `/` or a byte near those in value leaves the
// path as given.
TEST_F(HostPath, AnyByteThatNeedsSpellingIsSeenWhereverItStands) {
  const std::string folder = folder_.path() + "/";
  for (size_t length = 2; length <= 24; ++length) {
    for (size_t at = 0; at + 1 < length; ++at) {
      for (std::string odd : {std::string("\\"), std::string(1, '\0'), std::string("//"), std::string("/"),
                              std::string("[]"), std::string("\x2E\x30"), std::string("\xDC\xAF")}) {
        std::string name(length, 'N');
        name.replace(at, odd.size(), odd);
        const std::string path = folder + name;
        SCOPED_TRACE("length " + std::to_string(length) + " at " + std::to_string(at) + " odd " + odd);
        if (odd[0] == '\0') {
          EXPECT_THROW(exact_host_path(path), Error);
          EXPECT_THROW(exact_host_path(name), Error);
          continue;
        }
        EXPECT_EQ(exact_host_path(path), host_path(path));
        EXPECT_EQ(exact_host_path(name), host_path(name));
        if (odd == "/" || odd == "[]") {
          EXPECT_EQ(exact_host_path(name), name);
        }
      }
    }
  }
}

TEST_F(HostPath, UnknownDrivesAndZeroBytesAreErrors) {
  ::unsetenv("VANDREL_DRIVE_Q");
  ScopedEnv empty("VANDREL_DRIVE_R", "");
  struct Case {
    std::string path;
    int number;
  };
  const Case cases[] = {
      {"Q:\\FILES\\INDEX", kPathNotFound},
      {"q:INDEX", kPathNotFound},
      {"R:\\INDEX", kPathNotFound},
      {std::string("D:\\IN\0DEX", 9), kBadFileName},
  };
  for (const Case& c : cases) {
    try {
      host_path(c.path);
      ADD_FAILURE() << "no error for '" << c.path << "'";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number) << "path '" << c.path << "'";
    }
  }
}

}  // namespace
}  // namespace vandrel::platform
