#include "platform/linux/resolved_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/linux/host_path.h"
#include "platform/kept_files.h"
#include "platform/linux/cache_hooks.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::TempFolder;

// Repeats `get` until it gives `expected`, or for five seconds: a change is
// seen once the watch's thread has taken note of it, moments after it.
std::string once_changed(const std::function<std::string()>& get, const std::string& expected) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string got = get();
  while (got != expected && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    got = get();
  }
  return got;
}

std::string read_kept(KeptFiles& kept, const std::string& path) {
  auto file = kept.open(path);
  if (!file) return "(none)";
  const std::string* held = file->held_bytes();
  return held ? *held : "(not held)";
}

// Kept files watched from the first look, whose watch the paths found are
// kept under.
class ResolvedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kept_.watching()) GTEST_SKIP() << "no change notification here";
    folder_.make_folder("area");
    folder_.write_file("area/index", "lower");
  }
  // Finds the path until it is kept (the first search starts watching its
  // folders; the second is kept).
  std::string found_and_kept(const std::string& path) {
    std::string found;
    for (int i = 0; i < 3; ++i) found = host_path(path);
    EXPECT_EQ(known_host_path(path), found) << path;
    return found;
  }

  TempFolder folder_;
  LinuxCacheHooks hooks_{0};
  KeptFiles kept_{hooks_, std::chrono::nanoseconds(0)};
};

TEST_F(ResolvedPaths, APathSpelledOtherwiseIsFoundOnceAndKept) {
  const std::string path = folder_ / "AREA/INDEX";
  EXPECT_EQ(known_host_path(path), path);  // nothing kept yet
  EXPECT_EQ(found_and_kept(path), folder_ / "area/index");
  EXPECT_GE(kept_resolution_count(), 1u);
  // A folder keeps its `/`; a path that exists as spelled is never kept.
  EXPECT_EQ(found_and_kept(folder_ / "AREA/"), folder_ / "area/");
  size_t count = kept_resolution_count();
  EXPECT_EQ(found_and_kept(folder_ / "area/index"), folder_ / "area/index");
  EXPECT_EQ(kept_resolution_count(), count);
}

TEST_F(ResolvedPaths, EveryChangeToTheSpellingsIsSeen) {
  struct Case {
    const char* what;
    const char* path;
    std::function<void(const TempFolder&)> change;
    const char* expected;
    bool exists_after = true;  // in some spelling
  };
  const Case cases[] = {
      {"the folder renamed", "AREA/INDEX",
       [](const TempFolder& f) { ASSERT_EQ(std::rename((f / "area").c_str(), (f / "Area").c_str()), 0); },
       "Area/index"},
      {"the file of the exact spelling made beside it", "AREA/INDEX",
       [](const TempFolder& f) { f.write_file("area/INDEX", "upper"); }, "area/INDEX"},
      {"a folder of the exact spelling made beside it", "AREA/INDEX",
       [](const TempFolder& f) {
         f.make_folder("AREA");
         f.write_file("AREA/INDEX", "upper");
       },
       "AREA/INDEX"},
      {"a spelling earlier in byte order made beside it", "AREA/INDEX",
       [](const TempFolder& f) { f.write_file("area/Index", "mixed"); }, "area/Index"},
      {"the file deleted", "AREA/INDEX",
       [](const TempFolder& f) { ASSERT_EQ(std::remove((f / "area/index").c_str()), 0); }, "area/INDEX",
       false},
      {"the folder of a folder path renamed", "AREA/",
       [](const TempFolder& f) { ASSERT_EQ(std::rename((f / "area").c_str(), (f / "arEA").c_str()), 0); },
       "arEA/"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.make_folder("area");
    folder.write_file("area/index", "lower");
    const std::string path = folder / c.path;
    found_and_kept(path);
    c.change(folder);
    EXPECT_EQ(once_changed([&] { return host_path(path); }, folder / c.expected), folder / c.expected)
        << c.what;
    // Once seen, what is kept is what a search gives; a path that exists in
    // no spelling is not kept.
    host_path(path);
    EXPECT_EQ(known_host_path(path), c.exists_after ? host_path(path) : path) << c.what;
  }
}

TEST_F(ResolvedPaths, AKeptFileSpelledOtherwiseIsServedAndItsChangesSeen) {
  const std::string path = folder_ / "AREA/INDEX";
  found_and_kept(path);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_kept(kept_, path), "lower");
  EXPECT_EQ(kept_.readings(), 1u);
  size_t checks = kept_.state_checks();
  EXPECT_EQ(read_kept(kept_, path), "lower");
  EXPECT_EQ(kept_.state_checks(), checks);  // no look at the disk at all
  // The exact spelling appears beside the file: from then on it is the one.
  folder_.write_file("area/INDEX", "upper");
  EXPECT_EQ(once_changed([&] { return read_kept(kept_, path); }, "(none)"), "(none)");
  host_path(path);  // what the ordinary open then does
  EXPECT_EQ(read_kept(kept_, path), "upper");
}

TEST_F(ResolvedPaths, AnEntryThisProcessMakesIsSeenAtOnce) {
  const std::string path = folder_ / "AREA/INDEX";
  found_and_kept(path);
  // Its event may not have come yet when the next open looks: the write
  // forgets the paths of its folder.
  folder_.write_file("area/INDEX", "upper");
  forget_resolutions_near(folder_ / "area/INDEX");
  EXPECT_EQ(host_path(path), folder_ / "area/INDEX");
}

TEST_F(ResolvedPaths, AKeptFileFollowsItsPathsSpellingAsItIsFoundAndForgotten) {
  const std::string path = folder_ / "AREA/INDEX";
  // Not found yet: the ordinary open searches for it.
  EXPECT_EQ(read_kept(kept_, path), "(none)");
  found_and_kept(path);
  EXPECT_EQ(read_kept(kept_, path), "lower");
  folder_.write_file("area/INDEX", "upper");
  forget_resolutions_near(folder_ / "area/INDEX");
  EXPECT_EQ(read_kept(kept_, path), "(none)");
  // The ordinary open finds the new spelling, and the kept file follows it.
  // The watch's event of the write may come after that open (a slow or busy
  // machine) and make the spelling stale once more: the open after it finds
  // it again.
  EXPECT_EQ(once_changed(
                [&] {
                  host_path(path);
                  return read_kept(kept_, path);
                },
                "upper"),
            "upper");
}

TEST(ResolvedPathsUnwatched, NothingIsKeptWithoutAWatch) {
  TempFolder folder;
  folder.make_folder("area");
  folder.write_file("area/index");
  LinuxCacheHooks unwatched{std::nullopt};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host_path(folder / "AREA/INDEX"), folder / "area/index");
  EXPECT_EQ(known_host_path(folder / "AREA/INDEX"), folder / "AREA/INDEX");
}

}  // namespace
}  // namespace vandrel::platform
