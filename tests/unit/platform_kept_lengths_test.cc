#include "platform/kept_lengths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/error.h"
#include "platform/linux/cache_hooks.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::TempFolder;

// Lengths of a folder of the test's own, asked for as a listing asks.
class KeptLengthsTest : public ::testing::Test {
 protected:
  KeptLengthsTest() : env_(make_host_env(0, nullptr)) {}

  // The lengths of `names` in `folder` by one listing; the number of them
  // looked up on the disk.
  size_t list(KeptLengths& kept, const std::string& folder, const std::vector<std::string>& names) {
    size_t before = kept.lookups();
    auto lengths = kept.open(*env_, folder + "/");
    for (const std::string& name : names) {
      EXPECT_EQ(lengths->file_length(name), env_->file_length(folder + "/" + name)) << name;
    }
    return kept.lookups() - before;
  }

  TempFolder folder_;
  std::unique_ptr<Env> env_;
  LinuxCacheHooks hooks_{0};
  LinuxCacheHooks unwatched_hooks_{std::nullopt};
};

TEST_F(KeptLengthsTest, AWatchedSmallFolderIsLookedAtUntilItsLengthsAreKept) {
  if (!hooks_.watch()->available()) GTEST_SKIP() << "no change notification here";
  folder_.make_folder("AREA");
  folder_.write_file("AREA/A.ZIP", "12");
  folder_.write_file("AREA/B.TXT", "1234");
  ASSERT_EQ(::symlink((folder_ / "AREA/B.TXT").c_str(), (folder_ / "AREA/LINK.TXT").c_str()), 0);
  KeptLengths kept(hooks_);
  // Each listing also looks at the missing name (it raises) and the link.
  auto listing = [&] {
    size_t before = kept.lookups();
    auto lengths = kept.open(*env_, folder_ / "AREA/");
    EXPECT_EQ(lengths->file_length("A.ZIP"), 2u);
    EXPECT_EQ(lengths->file_length("B.TXT"), 4u);
    EXPECT_EQ(lengths->file_length("LINK.TXT"), 4u);
    EXPECT_THROW(lengths->file_length("MISSING"), Error);
    EXPECT_THROW(lengths->file_length("SUB/../A.ZIP"), Error);
    return kept.lookups() - before;
  };
  EXPECT_EQ(listing(), 5u);  // the watch begins
  EXPECT_EQ(listing(), 5u);  // the lengths are kept
  EXPECT_EQ(listing(), 3u);  // the plain files come from memory
}

TEST_F(KeptLengthsTest, WithoutAWatchOrInALargeFolderEveryLengthIsLookedUp) {
  folder_.make_folder("AREA");
  std::vector<std::string> names;
  for (size_t i = 0; i < kKeptLengthsPerFolder + 1; ++i) {
    names.push_back("F" + std::to_string(i));
    folder_.write_file("AREA/" + names.back(), std::string(i % 7, 'x'));
  }
  KeptLengths unwatched(unwatched_hooks_);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list(unwatched, folder_ / "AREA", names), names.size());
  if (!hooks_.watch()->available()) return;
  KeptLengths kept(hooks_);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list(kept, folder_ / "AREA", names), names.size());
}


// A byte that breaks a name is seen wherever it stands in a name of any
// length; bytes next to those three in value (and above 7Fh) break nothing.
TEST(EntryName, APathSeparatorOrZeroByteAnywhereMakesNoEntryName) {
  const struct {
    std::string name;
    bool entry;
  } whole[] = {{"", false}, {".", false}, {"..", false}, {"...", true}, {".HIDDEN", true}, {"INDEX", true}};
  for (const auto& c : whole) EXPECT_EQ(is_entry_name(c.name), c.entry) << "'" << c.name << "'";

  const std::string breaking("/\\\0", 3);
  const std::string harmless("\x01.0[]\x7F\x80\xAF\xDC\xFF", 10);
  for (size_t length = 1; length <= 20; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (char c : breaking + harmless) {
        std::string name(length, 'N');
        name[at] = c;
        bool breaks = breaking.find(c) != std::string::npos;
        if (name == "." || name == "..") continue;
        EXPECT_EQ(is_entry_name(name), !breaks) << "length " << length << ", byte " << int(c) << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace vandrel::platform
