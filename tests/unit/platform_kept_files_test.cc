#include "platform/kept_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/linux/cache_hooks.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::TempFolder;

std::string read_all(InputFile& file) {
  if (const std::string* held = file.held_bytes()) return *held;
  std::string bytes;
  char buffer[7];
  while (size_t got = file.read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

// The bytes `kept` hands out for the file, or "(none)" when it leaves the
// file to the ordinary open.
std::string read_kept(KeptFiles& kept, const std::string& path) {
  auto file = kept.open(path);
  return file ? read_all(*file) : "(none)";
}

// Gives the file the modification time it had in `status`.
void set_modified(const std::string& path, const struct stat& status) {
  timespec times[2] = {status.st_atim, status.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct stat status_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status;
}

// What `kept` hands out once it hands out `expected`, or after five
// seconds: a watched file's change is seen once the watch's thread has
// taken note of it, moments after the change.
std::string read_once_changed(KeptFiles& kept, const std::string& path, const std::string& expected) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string got = read_kept(kept, path);
  while (got != expected && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    got = read_kept(kept, path);
  }
  return got;
}

// Files taken as settled at once, so that the tests need not wait.
class SettledKeptFiles : public ::testing::Test {
 protected:
  TempFolder folder_;
  LinuxCacheHooks hooks_{0};
  KeptFiles kept_{hooks_, std::chrono::nanoseconds(0)};
  LinuxCacheHooks unwatched_hooks_{std::nullopt};
  KeptFiles unwatched_{unwatched_hooks_, std::chrono::nanoseconds(0)};
};

TEST_F(SettledKeptFiles, AnUnchangedFileIsReadFromTheDiskOnce) {
  folder_.write_file("WHAT.TRL", "line 1\r\nline 2\r\n");
  std::string path = folder_ / "WHAT.TRL";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_kept(kept_, path), "line 1\r\nline 2\r\n");
  EXPECT_EQ(kept_.readings(), 1u);
  auto file = kept_.open(path);
  EXPECT_NE(file->held_bytes(), nullptr);
  EXPECT_EQ(file->length(), 16u);
}

TEST_F(SettledKeptFiles, EveryChangeIsSeenByTheNextReading) {
  struct Case {
    const char* what;
    void (*change)(const TempFolder& folder, const std::string& path);
    std::string expected;
  };
  const Case cases[] = {
      {"rewritten at another length",
       [](const TempFolder& folder, const std::string&) { folder.write_file("F", "longer text"); },
       "longer text"},
      {"rewritten at the same length with its old time set back",
       [](const TempFolder& folder, const std::string& path) {
         struct stat before = status_of(path);
         folder.write_file("F", "NEW");
         timespec older = before.st_mtim;
         older.tv_sec -= 5;
         before.st_mtim = older;
         set_modified(path, before);
       },
       "NEW"},
      {"replaced by another file of the same length",
       [](const TempFolder& folder, const std::string& path) {
         folder.write_file("G", "RPL");
         ASSERT_EQ(std::rename((folder / "G").c_str(), path.c_str()), 0);
       },
       "RPL"},
      {"deleted", [](const TempFolder&, const std::string& path) { std::remove(path.c_str()); },
       "(none)"},
      {"grown past what is kept",
       [](const TempFolder& folder, const std::string&) {
         folder.write_file("F", std::string(kLargestKeptFile + 1, 'x'));
       },
       "(none)"},
  };
  // Without the watch the very next reading sees a change; with it, the
  // readings after the watch heard of it. Each file is read three times
  // before the change, so that the watched one is served from memory.
  for (const Case& c : cases) {
    for (KeptFiles* kept : {&unwatched_, &kept_}) {
      auto read = [&](const std::string& path, const std::string& expected) {
        return kept == &unwatched_ ? read_kept(*kept, path) : read_once_changed(*kept, path, expected);
      };
      folder_.write_file("F", "old");
      std::string path = folder_ / "F";
      for (int i = 0; i < 3; ++i) ASSERT_EQ(read(path, "old"), "old") << c.what;
      c.change(folder_, path);
      EXPECT_EQ(read(path, c.expected), c.expected) << c.what;
    }
  }
}

TEST_F(SettledKeptFiles, AWatchedUnchangedFileIsServedWithoutLookingAtIt) {
  if (!kept_.watching()) GTEST_SKIP() << "no change notification here";
  folder_.write_file("VANDPART.CFG", "LOCAL 5000\r\n");
  std::string path = folder_ / "VANDPART.CFG";
  // The first reading starts the watch; the second finds the state taken
  // after it; from then on nothing is looked at while nothing changes.
  read_kept(kept_, path);
  read_kept(kept_, path);
  size_t checks = kept_.state_checks();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(read_kept(kept_, path), "LOCAL 5000\r\n");
  EXPECT_EQ(kept_.state_checks(), checks);
  EXPECT_EQ(kept_.readings(), 1u);
  // Unwatched, every reading looks.
  for (int i = 0; i < 3; ++i) read_kept(unwatched_, path);
  EXPECT_EQ(unwatched_.state_checks(), 3u);
}

TEST_F(SettledKeptFiles, TheWatchStartsOnlyAfterEnoughLooks) {
  // Ending a watch costs more than a short run's looks at its files.
  LinuxCacheHooks hooks{50};
  KeptFiles kept{hooks, std::chrono::nanoseconds(0)};
  if (!kept.watching()) GTEST_SKIP() << "no change notification here";
  LinuxCacheHooks later_hooks{50};
  KeptFiles later{later_hooks, std::chrono::nanoseconds(0)};
  folder_.write_file("WHAT.TRL", "text");
  std::string path = folder_ / "WHAT.TRL";
  for (int i = 0; i < 50; ++i) read_kept(later, path);
  EXPECT_EQ(later.state_checks(), 50u);
  for (int i = 0; i < 50; ++i) read_kept(later, path);
  EXPECT_LT(later.state_checks(), 55u);
}

TEST_F(SettledKeptFiles, AFileBehindASymbolicLinkIsLookedAtEveryTime) {
  // The link could be pointed elsewhere without an event on the file.
  folder_.make_folder("REAL");
  folder_.write_file("REAL/INDEX", "one");
  ASSERT_EQ(::symlink((folder_ / "REAL").c_str(), (folder_ / "AREA").c_str()), 0);
  std::string path = folder_ / "AREA/INDEX";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_kept(kept_, path), "one");
  size_t checks = kept_.state_checks();
  EXPECT_EQ(read_kept(kept_, path), "one");
  EXPECT_EQ(kept_.state_checks(), checks + 1);
  folder_.make_folder("OTHER");
  folder_.write_file("OTHER/INDEX", "two");
  ASSERT_EQ(::unlink((folder_ / "AREA").c_str()), 0);
  ASSERT_EQ(::symlink((folder_ / "OTHER").c_str(), (folder_ / "AREA").c_str()), 0);
  EXPECT_EQ(read_kept(kept_, path), "two");
}

TEST_F(SettledKeptFiles, AFolderOfThePathReplacedIsSeen) {
  folder_.make_folder("AREA");
  folder_.write_file("AREA/INDEX", "one");
  std::string path = folder_ / "AREA/INDEX";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_kept(kept_, path), "one");
  ASSERT_EQ(std::rename((folder_ / "AREA").c_str(), (folder_ / "OLD").c_str()), 0);
  folder_.make_folder("AREA");
  folder_.write_file("AREA/INDEX", "two");
  EXPECT_EQ(read_once_changed(kept_, path, "two"), "two");
}

TEST_F(SettledKeptFiles, AForgottenFileIsReadAgain) {
  folder_.write_file("F", "bytes");
  std::string path = folder_ / "F";
  read_kept(kept_, path);
  read_kept(kept_, path);
  kept_.forget(path);
  kept_.forget(folder_ / "NEVER-KEPT");
  EXPECT_EQ(read_kept(kept_, path), "bytes");
  EXPECT_EQ(kept_.readings(), 2u);
}

TEST_F(SettledKeptFiles, OnlySmallRegularFilesAreKept) {
  folder_.make_folder("AREA");
  folder_.write_file("BIG", std::string(kLargestKeptFile + 1, 'x'));
  folder_.write_file("LIMIT", std::string(kLargestKeptFile, 'x'));
  ASSERT_EQ(::mkfifo((folder_ / "PIPE").c_str(), 0644), 0);
  EXPECT_EQ(read_kept(kept_, folder_ / "AREA"), "(none)");
  EXPECT_EQ(read_kept(kept_, folder_ / "BIG"), "(none)");
  EXPECT_EQ(read_kept(kept_, folder_ / "PIPE"), "(none)");
  EXPECT_EQ(read_kept(kept_, folder_ / "MISSING"), "(none)");
  EXPECT_EQ(read_kept(kept_, folder_ / "LIMIT").size(), kLargestKeptFile);
}

TEST_F(SettledKeptFiles, KeepingManyFilesStaysWithinTheTotal) {
  // More files than the total holds, each read twice in turn: every one
  // still reads right after the table made room by forgetting.
  const size_t count = kKeptFilesTotal / kLargestKeptFile + 3;
  for (size_t round = 0; round < 2; ++round) {
    for (size_t i = 0; i < count; ++i) {
      std::string name = "F" + std::to_string(i);
      if (round == 0) folder_.write_file(name, std::string(kLargestKeptFile, char('a' + i % 26)));
      EXPECT_EQ(read_kept(kept_, folder_ / name), std::string(kLargestKeptFile, char('a' + i % 26)));
    }
  }
  EXPECT_GT(kept_.readings(), count);
}

TEST(KeptFiles, ReadersHeldAtOnceEndedOnOtherThreadsAndAfterTheTableReadTheirOwnBytes) {
  // More readers open at once than there are places kept for them, ended
  // in turn on other threads while more are opened, the last ones after
  // the table that made them is gone.
  TempFolder folder;
  const int files = 40;
  for (int i = 0; i < files; ++i) folder.write_file("F" + std::to_string(i), "bytes of " + std::to_string(i));
  std::vector<std::unique_ptr<InputFile>> late;
  {
    LinuxCacheHooks hooks{0};
    KeptFiles kept{hooks, std::chrono::nanoseconds(0)};
    for (int round = 0; round < 3; ++round) {
      std::vector<std::unique_ptr<InputFile>> open;
      for (int i = 0; i < files; ++i) open.push_back(kept.open(folder / ("F" + std::to_string(i))));
      std::thread ender([&open] {
        for (size_t i = 0; i < open.size(); i += 2) open[i].reset();
      });
      std::vector<std::unique_ptr<InputFile>> more;
      for (int i = 0; i < files; ++i) more.push_back(kept.open(folder / ("F" + std::to_string(i))));
      ender.join();
      for (int i = 0; i < files; ++i) {
        SCOPED_TRACE(i);
        std::string expected = "bytes of " + std::to_string(i);
        ASSERT_NE(more[i], nullptr);
        EXPECT_EQ(read_all(*more[i]), expected);
        if (open[i]) {
          EXPECT_EQ(read_all(*open[i]), expected);
        }
      }
      if (round == 2) late = std::move(more);
    }
  }
  for (int i = 0; i < files; ++i) EXPECT_EQ(read_all(*late[i]), "bytes of " + std::to_string(i));
}

TEST(KeptFiles, AFileThatChangedJustBeforeItsReadingIsReadAgain) {
  // Within one tick of the file system's clock a second write may leave the
  // file's state as it was; such a file is read afresh every time.
  TempFolder folder;
  LinuxCacheHooks hooks;
  KeptFiles kept{hooks};
  folder.write_file("F", "one");
  std::string path = folder / "F";
  struct stat first = status_of(path);
  EXPECT_EQ(read_kept(kept, path), "one");
  folder.write_file("F", "two");
  set_modified(path, first);
  EXPECT_EQ(read_kept(kept, path), "two");
  EXPECT_EQ(kept.readings(), 2u);
}

TEST(KeptFiles, AnUnreadableFileRaisesAsAnOpenDoes) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder folder;
  LinuxCacheHooks hooks;
  KeptFiles kept{hooks, std::chrono::nanoseconds(0)};
  folder.write_file("F", "secret");
  ASSERT_EQ(::chmod((folder / "F").c_str(), 0), 0);
  try {
    kept.open(folder / "F");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kPermissionDenied);
  }
}

}  // namespace
}  // namespace vandrel::platform
