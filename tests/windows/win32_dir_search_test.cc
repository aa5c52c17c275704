// The directory search of the Windows build: the DOS rules of the Linux
// build, plus what only Windows has (hidden and system attributes, short
// aliases of long names).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/env.h"
#include "platform/win32/windows_api.h"
#include "win32_test_folder.h"

namespace vandrel::platform {
namespace {

using testing::WinTestFolder;
using Names = std::vector<std::string>;

// The short alias the volume keeps for `path`; empty when it keeps none.
std::string short_alias(const std::string& path) {
  WIN32_FIND_DATAA entry;
  // FindExInfoStandard is needed here: the basic level leaves cAlternateFileName empty.
  HANDLE search = ::FindFirstFileExA(path.c_str(), FindExInfoStandard, &entry,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  ::FindClose(search);
  std::string alias = entry.cAlternateFileName;
  // Only ASCII letters change, 'a' (97) to 'A' (65), to match the upper-cased names that
  // find_files gives.
  for (char& c : alias) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return alias;
}

// Each test gets its own folder with a fresh Area, so files and attributes set by one test do not
// reach the next.
class DirSearch : public ::testing::Test {
 protected:
  // `names` with the aliases of the area's two names that are no DOS names
  // ("a b.zip", "x.zipx") that match `pattern`, in byte order: where the
  // volume keeps aliases, those files take part under them.
  Names with_aliases(Names names, const char* pattern) {
    // Whether aliases exist is a setting of the volume, so the expected lists are worked out at
    // run time.
    for (const char* name : {"a b.zip", "x.zipx"}) {
      std::string alias = short_alias(folder_ / "Area\\" + name);
      // A short alias cuts the extension to three characters, so x.zipx can turn up under *.ZIP
      // through its alias although its long name does not match.
      if (!alias.empty() && dos_match(alias, pattern)) names.push_back(alias);
    }
    // The lists are compared element by element, so the added aliases have to stand in the order
    // find_files uses.
    std::sort(names.begin(), names.end());
    return names;
  }

  DirSearch() : env_(make_host_env(0, nullptr)) {
    folder_.make_folder("Area");
    for (const char* name : {"zeta.txt", "Alpha.ZIP", "BETA.zip", "INDEX", "hidden.zip",
                             "system.zip", "a b.zip", "x.zipx"}) {
      folder_.write_file(std::string("Area\\") + name, "data");
    }
    folder_.make_folder("Area\\SUB.ZIP");
    ::SetFileAttributesA((folder_ / "Area\\hidden.zip").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesA((folder_ / "Area\\system.zip").c_str(), FILE_ATTRIBUTE_SYSTEM);
    ::SetFileAttributesA((folder_ / "Area\\BETA.zip").c_str(),
                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  }
  // Runs before folder_ is destroyed. A read-only BETA.zip could keep the folder from being
  // removed, and WinTestFolder ignores the errors of its clean-up.
  ~DirSearch() override {
    ::SetFileAttributesA((folder_ / "Area\\BETA.zip").c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  WinTestFolder folder_;
  std::unique_ptr<Env> env_;
};

TEST_F(DirSearch, FindsPlainFilesUpperCasedInByteOrder) {
  struct Case {
    std::string path;
    Names names;
  };
  const std::string area = folder_ / "Area";
  // "*" alone takes only names without an extension, here INDEX, while "*.*" takes INDEX too; a
  // path that ends in a backslash searches as if "*.*" followed.
  const Case cases[] = {
      {area + "\\*.ZIP", with_aliases({"ALPHA.ZIP", "BETA.ZIP"}, "*.ZIP")},
      {area + "/*.zip", with_aliases({"ALPHA.ZIP", "BETA.ZIP"}, "*.ZIP")},
      {area + "\\*.*", with_aliases({"ALPHA.ZIP", "BETA.ZIP", "INDEX", "ZETA.TXT"}, "*.*")},
      {area + "\\", with_aliases({"ALPHA.ZIP", "BETA.ZIP", "INDEX", "ZETA.TXT"}, "*.*")},
      {area + "\\*", {"INDEX"}},
      {area + "\\?ETA.*", {"BETA.ZIP", "ZETA.TXT"}},
      {area + "\\index", {"INDEX"}},
      {area + "\\HIDDEN.ZIP", {}},
      {area + "\\SUB.ZIP", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env_->find_files(c.path), c.names) << "path '" << c.path << "'";
  }
}

TEST_F(DirSearch, FindsTheCurrentFolderAndRelativePaths) {
  char saved[MAX_PATH + 1];
  DWORD length = ::GetCurrentDirectoryA(sizeof saved, saved);
  // The current folder belongs to the whole process. It is set back before the checks, since
  // Windows does not remove a folder that is the current one of a process.
  ASSERT_TRUE(::SetCurrentDirectoryA(folder_.path().c_str()));
  Names relative = env_->find_files("Area/*.ZIP");
  Names current = env_->find_files("*.*");
  ::SetCurrentDirectoryA(std::string(saved, length).c_str());
  EXPECT_EQ(relative, with_aliases({"ALPHA.ZIP", "BETA.ZIP"}, "*.ZIP"));
  // The test folder itself holds only the folder Area, and folders are not listed.
  EXPECT_EQ(current, Names{});
}

TEST_F(DirSearch, GivesNothingForMissingFoldersDrivesAndBadPatterns) {
  const std::string area = folder_ / "Area";
  // The zero is appended by hand because a literal would end there as a C string. Cut at the zero,
  // the path would read *.ZIP and find files, so an empty result shows that the whole string is
  // looked at.
  std::string with_zero = area + "\\*.ZIP";
  with_zero += '\0';
  with_zero += "X";
  for (const std::string& path : {folder_ / "Missing\\*.*", std::string("Q:\\NOWHERE\\*.*"),
                                  area + "\\*.Z.P", area + "\\A[B.ZIP", with_zero}) {
    EXPECT_EQ(env_->find_files(path), Names{}) << path;
  }
}

TEST_F(DirSearch, ExistenceFollowsTheSearch) {
  const std::string area = folder_ / "Area";
  EXPECT_TRUE(env_->file_exists(area + "\\INDEX"));
  EXPECT_TRUE(env_->file_exists(area + "\\alpha.zip"));
  EXPECT_TRUE(env_->file_exists(area + "/*.TXT"));
  EXPECT_FALSE(env_->file_exists(area + "\\HIDDEN.ZIP"));
  EXPECT_FALSE(env_->file_exists(area + "\\SYSTEM.ZIP"));
  EXPECT_FALSE(env_->file_exists(area + "\\SUB.ZIP"));
  EXPECT_FALSE(env_->file_exists(area + "\\A B.ZIP")) << "no DOS name";
  EXPECT_FALSE(env_->file_exists(area + "\\MISSING"));
  EXPECT_FALSE(env_->file_exists(folder_ / "Missing\\INDEX"));
}

TEST_F(DirSearch, ALongNameTakesPartThroughItsShortAliasOnly) {
  folder_.write_file("Area\\Long file name.zip", "data");
  std::string alias = short_alias(folder_ / "Area\\Long file name.zip");
  Names found = env_->find_files(folder_ / "Area\\*.ZIP");
  // The checks after the return need an alias, so a volume without them ends the test here.
  if (alias.empty()) {
    EXPECT_EQ(found, with_aliases({"ALPHA.ZIP", "BETA.ZIP"}, "*.ZIP"))
        << "no alias: the long name is left out";
    return;
  }
  EXPECT_EQ(found, with_aliases({"ALPHA.ZIP", "BETA.ZIP", alias}, "*.ZIP"));
  EXPECT_TRUE(env_->file_exists(folder_ / "Area\\" + alias));
  EXPECT_FALSE(env_->file_exists(folder_ / "Area\\Long file name.zip"));
}

TEST_F(DirSearch, FolderExistence) {
  EXPECT_TRUE(env_->folder_exists(folder_ / "Area"));
  EXPECT_TRUE(env_->folder_exists(folder_ / "area\\"));
  EXPECT_TRUE(env_->folder_exists(folder_ / "Area/SUB.ZIP/"));
  EXPECT_TRUE(env_->folder_exists(""));
  EXPECT_FALSE(env_->folder_exists(folder_ / "Area\\INDEX"));
  EXPECT_FALSE(env_->folder_exists(folder_ / "Missing\\"));
  EXPECT_FALSE(env_->folder_exists("Q:\\NOWHERE\\"));
  // Drive Q has to be absent on the machine that runs these tests, and C present.
  EXPECT_EQ(env_->drive_problem('Q'), "which does not exist");
  EXPECT_EQ(env_->drive_problem('C'), "");
}

TEST_F(DirSearch, PathKinds) {
  EXPECT_EQ(env_->path_kind(folder_ / "Area\\"), PathKind::kFolder);
  EXPECT_EQ(env_->path_kind(""), PathKind::kFolder);
  EXPECT_EQ(env_->path_kind(folder_ / "Area\\INDEX"), PathKind::kFile);
  EXPECT_EQ(env_->path_kind(folder_ / "Area\\INDEX\\"), PathKind::kFile)
      << "an area path that is a file is told from a missing one";
  EXPECT_EQ(env_->path_kind(folder_ / "Missing\\"), PathKind::kNothing);
  EXPECT_EQ(env_->path_kind("Q:\\NOWHERE\\"), PathKind::kNothing);
}

}  // namespace
}  // namespace vandrel::platform
