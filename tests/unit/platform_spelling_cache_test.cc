#include "platform/linux/spelling_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::TempFolder;

// Sets the folder's modification time `seconds_ago` into the past, as if it
// had last changed then.
void age_folder(const std::string& folder, int seconds_ago) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_ago;
  // utimensat takes the access time first and the modification time second; both get the same
  // moment.
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(SpellingCache, FindsEverySpellingInByteOrder) {
  TempFolder folder;
  folder.write_file("readme.txt");
  folder.write_file("ReadMe.TXT");
  folder.write_file("other.txt");
  // Byte order puts capitals first: 'R' is 0x52 and 'r' is 0x72, whatever order the folder lists
  // them in.
  EXPECT_EQ(cached_spellings(folder.path(), "README.TXT"), (std::vector<std::string>{"ReadMe.TXT", "readme.txt"}));
  EXPECT_EQ(cached_other_spelling(folder.path(), "readme.TXT"), "ReadMe.TXT");
  EXPECT_EQ(cached_other_spelling(folder.path() + "/", "OTHER.TXT"), "other.txt");
  EXPECT_EQ(cached_other_spelling(folder.path(), "README.TX"), std::nullopt);
}

TEST(SpellingCache, AMissingFolderHasNoSpellings) {
  TempFolder folder;
  EXPECT_TRUE(cached_spellings(folder / "missing", "X").empty());
}

TEST(SpellingCache, AChangedFolderIsReadAgain) {
  TempFolder folder;
  folder.write_file("one.txt");
  age_folder(folder.path(), 3600);
  EXPECT_EQ(cached_other_spelling(folder.path(), "ONE.TXT"), "one.txt");
  // This miss comes before Two.txt exists, so an outdated answer would show in the next lookup.
  EXPECT_EQ(cached_other_spelling(folder.path(), "TWO.TXT"), std::nullopt);
  folder.write_file("Two.txt");  // changes the folder's time
  EXPECT_EQ(cached_other_spelling(folder.path(), "TWO.TXT"), "Two.txt");
  std::filesystem::remove(folder / "one.txt");
  EXPECT_EQ(cached_other_spelling(folder.path(), "ONE.TXT"), std::nullopt);
}

TEST(SpellingCache, AFolderThatJustChangedIsReadAgain) {
  // A name created within the same tick of the folder's clock as the
  // reading leaves the folder's time as it was; its names must not be
  // trusted.
  TempFolder folder;
  struct stat before;
  ASSERT_EQ(::stat(folder.path().c_str(), &before), 0);
  EXPECT_EQ(cached_other_spelling(folder.path(), "NEW.TXT"), std::nullopt);
  folder.write_file("new.txt");
  timespec times[2] = {before.st_atim, before.st_mtim};
  // Creating the file moved the folder's time; putting it back leaves that time no sign of the
  // change.
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.path().c_str(), times, 0), 0);
  EXPECT_EQ(cached_other_spelling(folder.path(), "NEW.TXT"), "new.txt");
}

TEST(SpellingCache, NamesReadByASearchSpareASecondReading) {
  TempFolder folder;
  folder.write_file("real.txt");
  age_folder(folder.path(), 3600);
  struct stat status;
  ASSERT_EQ(::stat(folder.path().c_str(), &status), 0);
  FolderNameList names;
  // Seen.TXT is not on disk, so only the list handed over can supply it.
  for (const char* name : {".", "..", "Seen.TXT"}) names.add(name);
  remember_folder_names(folder.path() + "/", status, std::move(names));
  EXPECT_EQ(cached_other_spelling(folder.path(), "SEEN.TXT"), "Seen.TXT") << "the names handed over are used";
  EXPECT_EQ(cached_other_spelling(folder.path(), "REAL.TXT"), std::nullopt)
      << "a folder settled before the search is not read again";
}

// Hands the cache `count` names for `folder`, as a search that read it would.
void remember(const std::string& folder, size_t count) {
  struct stat status;
  ASSERT_EQ(::stat(folder.c_str(), &status), 0);
  FolderNameList names;
  for (size_t i = 0; i < count; ++i) names.add("F" + std::to_string(i) + ".TXT");
  remember_folder_names(folder + "/", status, std::move(names));
}

size_t kept_count(const std::string& folder) {
  struct stat status;
  EXPECT_EQ(::stat(folder.c_str(), &status), 0);
  const FolderNameList* kept = kept_folder_names(folder, status);
  return kept ? kept->size() : 0;
}

TEST(SpellingCache, TheFoldersOfALargeInstallationAreAllKept) {
  // Fifty areas with their upload folders and more, listed in turn: each
  // is read once, not once per round as a cache of fewer folders would.
  TempFolder root;
  std::vector<std::string> folders;
  for (int i = 0; i < 150; ++i) {
    folders.push_back(root / ("A" + std::to_string(i)));
    root.make_folder("A" + std::to_string(i));
    age_folder(folders.back(), 3600);
    remember(folders.back(), 3);
  }
  for (const std::string& folder : folders) EXPECT_EQ(kept_count(folder), 3u) << folder;
}

TEST(SpellingCache, LargeFoldersMakeRoomByTheirNamesAndTheLastIsAlwaysKept) {
  TempFolder root;
  for (const char* name : {"SMALL", "LARGE", "LARGER"}) {
    root.make_folder(name);
    age_folder(root / name, 3600);
  }
  remember(root / "SMALL", 10);
  remember(root / "LARGE", kFolderNamesKept - 10);
  EXPECT_EQ(kept_count(root / "SMALL"), 10u);
  EXPECT_EQ(kept_count(root / "LARGE"), kFolderNamesKept - 10);
  remember(root / "LARGER", kFolderNamesKept + 1);
  EXPECT_EQ(kept_count(root / "LARGER"), kFolderNamesKept + 1);
  EXPECT_EQ(kept_count(root / "LARGE"), 0u);
  EXPECT_EQ(kept_count(root / "SMALL"), 0u);
}

}  // namespace
}  // namespace vandrel::platform
