/*
 * Checks the lookup of a folder's names without regard to case, and when names remembered from one
 * reading may answer a later lookup. The later tests steer this through the folder's modification
 * time. Set an hour back, it marks the folder as settled; a file made or removed moves it and
 * calls for a new reading. One test hands names in directly instead of letting the lookup read
 * them.
 */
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

}  // namespace
}  // namespace vandrel::platform
