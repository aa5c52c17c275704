// The Linux half of whole replies and one run at a time, over the real host
// Env: the reply file is locked from its open to its close and written, cut
// and read through that one handle; the journal's mapped file; only an existing regular file is opened to mend
// its end; a request file read to its end is read on when it grows; the run
// lock is exclusive, let go with its holder, waited for up to a bound, and
// a stop signal ends the wait for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/linux/run_lock.h"
#include "platform/linux/stop_signals.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::read_host_file;
using testing::TempFolder;

class WholeRepliesHost : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::unique_ptr<Env> env_ = make_host_env(0, nullptr);
};

TEST_F(WholeRepliesHost, OnlyAnExistingRegularFileIsOpenedToMend) {
  folder_.make_folder("FOLDER.OUT");
  ASSERT_EQ(::mkfifo((folder_ / "PIPE.OUT").c_str(), 0644), 0);
  EXPECT_EQ(env_->open_to_mend(folder_ / "MISSING.OUT"), nullptr);
  EXPECT_EQ(env_->open_to_mend(folder_ / "FOLDER.OUT"), nullptr);
  EXPECT_EQ(env_->open_to_mend(folder_ / "PIPE.OUT"), nullptr) << "a pipe to the BBS is never mended";
  folder_.write_file("3000.OUT", "whole\r\ntorn");
  auto file = env_->open_to_mend(folder_ / "3000.OUT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->read_at(7, 4), "torn");
  file->truncate(7);
  file->close();
  EXPECT_EQ(read_host_file(folder_ / "3000.OUT"), "whole\r\n");
}

TEST_F(WholeRepliesHost, AFileReadToItsEndIsReadOnWhenItGrows) {
  folder_.write_file("REQDIR.IN", "first");
  auto in = env_->open_read(folder_ / "REQDIR.IN");
  char buffer[64];
  EXPECT_EQ(in->read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(in->read(buffer, sizeof buffer), 0u);
  int fd = ::open((folder_ / "REQDIR.IN").c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::write(fd, "second", 6), 6);
  ::close(fd);
  EXPECT_EQ(in->read(buffer, sizeof buffer), 0u) << "the end once found stands until read_on";
  in->read_on();
  EXPECT_EQ(in->read(buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "second");
}

TEST_F(WholeRepliesHost, AnOutputFileTellsTheLengthItFoundAtTheOpen) {
  folder_.write_file("VANDACT.LOG", "header\r\n");
  EXPECT_EQ(env_->open_append(folder_ / "VANDACT.LOG")->length_at_open(), std::optional<uint64_t>(8));
  EXPECT_EQ(env_->open_append(folder_ / "NEW.LOG")->length_at_open(), std::optional<uint64_t>(0));
  EXPECT_EQ(env_->open_create(folder_ / "VANDACT.LOG")->length_at_open(), std::optional<uint64_t>(0));
  EXPECT_EQ(env_->open_append("/dev/null")->length_at_open(), std::nullopt) << "no regular file";
}

bool can_lock(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

TEST_F(WholeRepliesHost, TheRunLockIsExclusiveAndGoesWithItsHolder) {
  std::string path = folder_ / "VANDREL.LCK";
  auto lock = env_->lock_run(path, std::chrono::milliseconds(0));
  EXPECT_FALSE(can_lock(path));
  lock.reset();
  EXPECT_TRUE(can_lock(path));
  // The lock file of another spelling is the one locked.
  EXPECT_NE(env_->lock_run(folder_ / "vandrel.lck", std::chrono::milliseconds(0)), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "vandrel.lck"));
}

TEST_F(WholeRepliesHost, TheWaitForAHeldLockEndsAtItsBound) {
  std::string path = folder_ / "VANDREL.LCK";
  auto held = env_->lock_run(path, std::chrono::milliseconds(0));
  ASSERT_NE(held, nullptr);
  // A lock of another open of the file is another holder, as another
  // process would be.
  EXPECT_EQ(env_->lock_run(path, std::chrono::milliseconds(0)), nullptr) << "one try";
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(env_->lock_run(path, std::chrono::milliseconds(200)), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200))
      << "gave up before its bound";
  // Let go during a wait: the waiter takes it.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    held.reset();
  });
  EXPECT_NE(env_->lock_run(path, std::chrono::seconds(30)), nullptr);
  release.join();
}

TEST_F(WholeRepliesHost, AStopSignalEndsTheWaitForTheLock) {
  std::string path = folder_ / "VANDREL.LCK";
  auto held = env_->lock_run(path, std::chrono::milliseconds(0));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    catch_host_stop_signals();
    try {
      lock_host_file(path, std::chrono::minutes(1));
    } catch (const Error& e) {
      _exit(e.number() == kStoppedBySignal && e.detail() == "SIGHUP" ? 0 : 2);
    }
    _exit(1);  // took a lock that another held
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(child, SIGHUP);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the signal ended the process instead of the wait";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vandrel::platform

namespace vandrel::platform {
namespace {

class SharedReplyFile : public ::testing::Test {
 protected:
  bool locked_by_someone(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
  }

  testing::TempFolder folder_;
  std::unique_ptr<Env> env_ = make_host_env(0, nullptr);
};

TEST_F(SharedReplyFile, TheReplyFileIsLockedFromItsOpenToItsCloseAndWrittenThroughOneHandle) {
  folder_.write_file("REQDIR.OUT", "before\r\n");
  auto file = env_->open_shared(folder_ / "REQDIR.OUT");
  EXPECT_TRUE(locked_by_someone(folder_ / "REQDIR.OUT")) << "a writer that takes the lock waits";
  EXPECT_TRUE(file->mendable());
  EXPECT_EQ(file->length(), 8u);
  EXPECT_EQ(file->read_at(0, 6), "before");
  file->append("reply\r\n");
  EXPECT_EQ(file->length(), 15u);
  file->truncate(8);
  file->close();
  EXPECT_FALSE(locked_by_someone(folder_ / "REQDIR.OUT"));
  EXPECT_EQ(testing::read_host_file(folder_ / "REQDIR.OUT"), "before\r\n");

  // A writer holding the lock keeps the reply waiting until it lets go.
  int other = ::open((folder_ / "REQDIR.OUT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::atomic<bool> opened{false};
  std::thread reply([&] {
    auto waiting = env_->open_shared(folder_ / "REQDIR.OUT");
    opened = true;
    waiting->append("mine\r\n");
    waiting->close();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(opened);
  ASSERT_EQ(::write(other, "theirs\r\n", 8), 8);
  ::close(other);
  reply.join();
  EXPECT_EQ(testing::read_host_file(folder_ / "REQDIR.OUT"), "before\r\ntheirs\r\nmine\r\n");
}

TEST_F(SharedReplyFile, ACutIsMadeOnlyWhileNoOtherProcessHoldsTheFile) {
  folder_.write_file("REQDIR.OUT", "whole\r\nbroken off");
  pid_t holder = fork();
  if (holder == 0) {  // another program with the file open, as a writer between its open and its write
    int fd = ::open((folder_ / "REQDIR.OUT").c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) _exit(1);
    ::pause();
    _exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto file = env_->open_shared(folder_ / "REQDIR.OUT");
  EXPECT_FALSE(file->truncate_alone(7)) << "it could append between the look and the cut";
  file->overwrite(7, "      \r\n");
  EXPECT_EQ(file->length(), 17u);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(file->truncate_alone(7));
  file->close();
  EXPECT_EQ(testing::read_host_file(folder_ / "REQDIR.OUT"), "whole\r\n");
}

// A writer that takes no lock appends and closes between the run's look at
// the file and its cut: the lease is granted then, but the file no longer
// ends where the run looked, and the cut would take the other's bytes.
TEST_F(SharedReplyFile, NoCutWhenAnotherWriterAppendedSinceTheLook) {
  folder_.write_file("REQDIR.OUT", "whole\r\nbroken off");
  auto file = env_->open_shared(folder_ / "REQDIR.OUT");
  ASSERT_EQ(file->length(), 17u);
  int other = ::open((folder_ / "REQDIR.OUT").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::write(other, "theirs\r\n", 8), 8);
  ::close(other);
  EXPECT_FALSE(file->truncate_alone(7));
  EXPECT_EQ(file->length(), 25u) << "the length looked at anew";
  file->overwrite(7, "        \r\n");
  file->close();
  EXPECT_EQ(testing::read_host_file(folder_ / "REQDIR.OUT"), "whole\r\n        \r\ntheirs\r\n");
}

TEST_F(SharedReplyFile, AMappedFileHoldsWhatWasWrittenWithoutAClose) {
  auto file = env_->open_mapped(folder_ / "VANDREL.JNL", 8192);
  file->write_at(4096, "second slot");
  EXPECT_EQ(testing::read_host_file(folder_ / "VANDREL.JNL").substr(4096, 11), "second slot");
  EXPECT_EQ(testing::read_host_file(folder_ / "VANDREL.JNL").size(), 8192u);
  EXPECT_EQ(file->read_at(4096, 11), "second slot");
}

}  // namespace
}  // namespace vandrel::platform
