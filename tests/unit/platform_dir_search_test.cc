#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/env.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;
using Names = std::vector<std::string>;

// An area folder holding, besides plain files, everything that must not
// match: hidden and long names, a folder, a fifo, links to nothing and to a
// folder.
class DirSearch : public ::testing::Test {
 protected:
  DirSearch() : drive_("VANDREL_DRIVE_D", folder_.path()), env_(make_host_env(0, nullptr)) {
    folder_.make_folder("Area");
    for (const char* name : {"zeta.txt", "Alpha.ZIP", "BETA.zip", "INDEX", "\xe9T.TXT",
                             ".hidden.zip", ".INDEX", "longername.zip", "a b.zip", "x.zipx"})
      folder_.write_file(std::string("Area/") + name, "data");
    folder_.make_folder("Area/SUB.ZIP");
    ::mkfifo((folder_ / "Area/PIPE.ZIP").c_str(), 0600);
    EXPECT_EQ(::symlink("Alpha.ZIP", (folder_ / "Area/LINK.ZIP").c_str()), 0);
    EXPECT_EQ(::symlink("missing", (folder_ / "Area/DEAD.ZIP").c_str()), 0);
    EXPECT_EQ(::symlink("SUB.ZIP", (folder_ / "Area/DIRLINK.ZIP").c_str()), 0);
  }

  TempFolder folder_;
  ScopedEnv drive_;
  std::unique_ptr<Env> env_;
};

struct SearchCase {
  std::string path;
  Names names;
};

// Sets the folder's times an hour back: it has long settled.
void settle(const std::string& folder) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST_F(DirSearch, FindsPlainFilesUpperCasedInByteOrder) {
  using Case = SearchCase;
  const Case cases[] = {
      {"D:\\AREA\\*.ZIP", {"ALPHA.ZIP", "BETA.ZIP", "LINK.ZIP"}},
      {"D:/area/*.zip", {"ALPHA.ZIP", "BETA.ZIP", "LINK.ZIP"}},
      {"D:\\AREA\\*.*", {"ALPHA.ZIP", "BETA.ZIP", "INDEX", "LINK.ZIP", "ZETA.TXT", "\xe9T.TXT"}},
      {"D:\\AREA\\", {"ALPHA.ZIP", "BETA.ZIP", "INDEX", "LINK.ZIP", "ZETA.TXT", "\xe9T.TXT"}},
      {"D:\\AREA\\*", {"INDEX"}},
      {"D:\\AREA\\?ETA.*", {"BETA.ZIP", "ZETA.TXT"}},
      {"D:\\AREA\\INDEX", {"INDEX"}},
      {folder_.path() + "/Area/*.TXT", {"ZETA.TXT", "\xe9T.TXT"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env_->find_files(c.path), c.names) << "path '" << c.path << "'";
  }
  // A settled folder is searched again from the names kept at its first
  // reading, with the same matches in the same order.
  folder_.write_file("Area/alpha.zip", "another spelling of one DOS name");
  settle(folder_ / "Area");
  EXPECT_EQ(env_->find_files("D:\\AREA\\*.*").size(), 6u) << "first reading";
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(env_->find_files(c.path), c.names) << "kept, path '" << c.path << "'";
    }
  }
}

// A folder that has not changed since a search read it whole is searched
// again from the entries kept then: the same matches, with every link looked
// at anew (what it points to may change while the folder does not), and any
// change of the folder's own entries seen.
TEST_F(DirSearch, AFolderSearchedAgainGivesWhatItHoldsNow) {
  folder_.make_folder("elsewhere/TARGET");
  EXPECT_EQ(::symlink("../elsewhere/TARGET", (folder_ / "Area/OUT.ZIP").c_str()), 0);
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;  // long settled
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ / "Area").c_str(), times, 0), 0);

  const Names zips = {"ALPHA.ZIP", "BETA.ZIP", "LINK.ZIP"};
  EXPECT_EQ(env_->find_files("D:\\AREA\\*.ZIP"), zips) << "first search";
  EXPECT_EQ(env_->find_files("D:\\AREA\\*.ZIP"), zips) << "search again";
  EXPECT_EQ(env_->find_files("D:\\AREA\\?ETA.*"), (Names{"BETA.ZIP", "ZETA.TXT"})) << "another pattern";
  EXPECT_TRUE(env_->file_exists("D:\\AREA\\B*.ZIP"));
  EXPECT_FALSE(env_->file_exists("D:\\AREA\\SUB.Z*"));

  ::rmdir((folder_ / "elsewhere/TARGET").c_str());
  folder_.write_file("elsewhere/TARGET", "now a file");
  EXPECT_EQ(env_->find_files("D:\\AREA\\*.ZIP"), (Names{"ALPHA.ZIP", "BETA.ZIP", "LINK.ZIP", "OUT.ZIP"}))
      << "a link that now points to a file";

  folder_.write_file("Area/NEW.ZIP", "x");
  ::unlink((folder_ / "Area/BETA.zip").c_str());
  EXPECT_EQ(env_->find_files("D:\\AREA\\*.ZIP"), (Names{"ALPHA.ZIP", "LINK.ZIP", "NEW.ZIP", "OUT.ZIP"}))
      << "after a file was added and one removed";
}

TEST_F(DirSearch, GivesNothingForMissingFoldersDrivesAndBadPatterns) {
  ::unsetenv("VANDREL_DRIVE_Q");
  for (const char* path : {"D:\\NOPE\\*.*", "Q:\\*.*", "D:\\AREA\\*.Z|P", "D:\\AREA\\A.B.C",
                           "D:\\AREA\\INDEX\\*.*", "D:\\AREA\\NOTHERE"}) {
    EXPECT_EQ(env_->find_files(path), Names{}) << "path '" << path << "'";
  }
}

TEST_F(DirSearch, NamesThatDifferOnlyInCaseComeBackOnce) {
  folder_.write_file("Area/dup.txt");
  folder_.write_file("Area/DUP.TXT");
  EXPECT_EQ(env_->find_files("D:\\AREA\\DUP.*"), Names{"DUP.TXT"});
}

TEST_F(DirSearch, ExistenceFollowsTheSameRules) {
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {"D:\\AREA\\INDEX", true},
      {"D:\\area\\index", true},
      {"D:\\AREA\\ZETA.TXT", true},
      {"D:\\AREA\\LINK.ZIP", true},
      {"D:\\AREA\\*.ZIP", true},
      {"D:\\AREA\\SUB.ZIP", false},
      {"D:\\AREA\\DIRLINK.ZIP", false},
      {"D:\\AREA\\DEAD.ZIP", false},
      {"D:\\AREA\\PIPE.ZIP", false},
      {"D:\\AREA\\.hidden.zip", false},
      {"D:\\AREA\\longername.zip", false},
      {"D:\\AREA\\NOTHERE", false},
      {"D:\\NOPE\\INDEX", false},
      {"Q:\\INDEX", false},
  };
  ::unsetenv("VANDREL_DRIVE_Q");
  for (const Case& c : cases) {
    EXPECT_EQ(env_->file_exists(c.path), c.exists) << "path '" << c.path << "'";
  }
}

TEST_F(DirSearch, ExistenceFindsAFileBesideAFolderOfTheExactSpelling) {
  folder_.make_folder("Area/Index.txt");
  folder_.write_file("Area/INDEX.TXT");
  EXPECT_TRUE(env_->file_exists("D:\\AREA\\Index.txt"));
}

}  // namespace
}  // namespace vandrel::platform
