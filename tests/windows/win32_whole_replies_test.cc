// The Windows half of whole replies and one run at a time: a reply taken
// back cuts the file to its length before it, a file is opened to mend its
// end only when it exists, and the run lock is taken, let go and taken
// again while a second handle on the lock file cannot take it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/env.h"
#include "platform/win32/windows_api.h"
#include "win32_test_folder.h"

namespace vandrel::platform {
namespace {

using testing::WinTestFolder;

class WholeReplies : public ::testing::Test {
 protected:
  WholeReplies() : env_(make_host_env(0, nullptr)) {}

  std::string read_all(const std::string& path) {
    auto file = env_->open_read(path);
    std::string bytes;
    char buffer[64];
    while (size_t got = file->read(buffer, sizeof buffer)) bytes.append(buffer, got);
    return bytes;
  }

  WinTestFolder folder_;
  std::unique_ptr<Env> env_;
};

TEST_F(WholeReplies, ATakeBackCutsTheFileToItsLengthAtTheOpen) {
  folder_.write_file("REQDIR.OUT", "whole\r\n");
  auto out = env_->open_append(folder_ / "REQDIR.OUT");
  out->write("half of a reply");
  EXPECT_EQ(out->take_back(), 15u);
  out->close();
  EXPECT_EQ(read_all(folder_ / "REQDIR.OUT"), "whole\r\n");
}

TEST_F(WholeReplies, OnlyAnExistingFileIsOpenedToMend) {
  EXPECT_EQ(env_->open_to_mend(folder_ / "MISSING.OUT"), nullptr);
  folder_.write_file("3000.OUT", "whole\r\ntorn");
  auto file = env_->open_to_mend(folder_ / "3000.OUT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->read_at(7, 4), "torn");
  file->truncate(7);
  file->close();
  EXPECT_EQ(read_all(folder_ / "3000.OUT"), "whole\r\n");
}

TEST_F(WholeReplies, TheRunLockIsExclusiveAndLetGoWithItsHolder) {
  std::string path = folder_ / "VANDREL.LCK";
  auto lock = env_->lock_run(path, std::chrono::milliseconds(0));
  HANDLE other = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED first_byte{};
  EXPECT_FALSE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first_byte));
  lock.reset();
  OVERLAPPED again{};
  EXPECT_TRUE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &again));
  ::CloseHandle(other);
  EXPECT_NE(env_->lock_run(path, std::chrono::milliseconds(0)), nullptr) << "taken again once the other handle is gone";
}

TEST_F(WholeReplies, TheWaitForAHeldLockEndsAtItsBound) {
  std::string path = folder_ / "VANDREL.LCK";
  auto held = env_->lock_run(path, std::chrono::milliseconds(0));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(env_->lock_run(path, std::chrono::milliseconds(0)), nullptr) << "one try";
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(env_->lock_run(path, std::chrono::milliseconds(300)), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300))
      << "gave up before its bound";
  held.reset();
  EXPECT_NE(env_->lock_run(path, std::chrono::milliseconds(0)), nullptr) << "free again";
}

}  // namespace
}  // namespace vandrel::platform
