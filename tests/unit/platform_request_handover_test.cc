// The deletion of a request file that a BBS appends to without a lock, over
// the real host Env: bytes written after the run's last look, and bytes a
// writer that opened the file before the deletion writes after it, land in
// a request file made anew (or the one a new writer made meanwhile, in any
// case), once each and in order; with nothing late the file is simply gone;
// a failure to hand them over keeps every byte on disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/linux/request_handover.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using namespace std::chrono_literals;
using testing::read_host_file;
using testing::TempFolder;

bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

int open_appending(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void write_to(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads a file opened through the Env to its end, as the run does.
void read_to_end(InputFile& file) {
  char buffer[4096];
  while (file.read(buffer, sizeof buffer) > 0) {
  }
}

// A writer of the BBS that opened the request file before its deletion and
// writes `late` the moment the file has left its name; with `new_file`,
// another writer first makes a new request file `new_name` holding it.
class LateWriter {
 public:
  LateWriter(const std::string& path, std::string late, std::string new_name = {},
             std::string new_file = {})
      : fd_(open_appending(path)) {
    thread_ = std::thread([=, this] {
      while (exists(path)) std::this_thread::sleep_for(100us);
      if (!new_name.empty()) {
        int fresh = open_appending(new_name);
        write_to(fresh, new_file);
        ::close(fresh);
      }
      write_to(fd_, late);
      ::close(fd_);
    });
  }
  ~LateWriter() { thread_.join(); }

 private:
  int fd_;
  std::thread thread_;
};

class RequestHandover : public ::testing::Test {
 protected:
  // The request file `on_disk` holding `answered`, read to its end through
  // the Env under the name `name`, and `unread` appended after that.
  std::unique_ptr<InputFile> read_request_file(std::string_view name, std::string_view on_disk,
                                               std::string_view answered = "SP A < B\r\n/EX\r\n",
                                               std::string_view unread = {}) {
    folder_.write_file(on_disk, answered);
    auto file = env_->open_read(folder_ / name);
    read_to_end(*file);
    if (!unread.empty()) {
      int fd = open_appending(folder_ / on_disk);
      write_to(fd, unread);
      ::close(fd);
    }
    return file;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  TempFolder folder_;
  std::unique_ptr<Env> env_ = make_host_env(0, nullptr);
};

TEST_F(RequestHandover, WithNothingLateTheFileIsGone) {
  auto file = read_request_file("REQDIR.IN", "REQDIR.IN");
  env_->remove_request_file(folder_ / "REQDIR.IN", *file);
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(RequestHandover, AHiddenFileLeftByAnEarlierRunIsKept) {
  const std::string left = handover_path(folder_ / "REQDIR.IN");
  {
    std::ofstream out(left, std::ios::binary);
    out << "late bytes of a run a power cut ended\r\n";
  }
  auto file = read_request_file("REQDIR.IN", "REQDIR.IN", "SP A < B\r\n/EX\r\n", "unread\r\n");
  env_->remove_request_file(folder_ / "REQDIR.IN", *file);
  EXPECT_EQ(read_host_file(left), "late bytes of a run a power cut ended\r\n");
  EXPECT_EQ(read_host_file(folder_ / "REQDIR.IN"), "unread\r\n");
  EXPECT_EQ(names().size(), 2u) << "this run's own hidden file is gone";
}

TEST_F(RequestHandover, LateBytesGoToANewRequestFileOnceEachAndInOrder) {
  struct Case {
    const char* what;
    const char* unread;  // written after the run's last look, before the deletion
    const char* late;    // written after the deletion by a writer that opened before it
  };
  for (const Case& c : {
           Case{"after the last look", "SP X < Y\r\nFIND\r\n/EX\r\n", ""},
           Case{"into the deleted file", "", "SP Z < Y\r\nW\r\n/EX\r\n"},
           Case{"both", "SP X < Y\r\nFIND\r\n/EX\r\n", "SP Z < Y\r\nW\r\n/EX\r\n"},
       }) {
    SCOPED_TRACE(c.what);
    auto file = read_request_file("REQDIR.IN", "REQDIR.IN", "SP A < B\r\n/EX\r\n", c.unread);
    {
      std::optional<LateWriter> writer;
      if (*c.late) writer.emplace(folder_ / "REQDIR.IN", c.late);
      env_->remove_request_file(folder_ / "REQDIR.IN", *file);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"REQDIR.IN"}) << "no hidden file stays behind";
    EXPECT_EQ(read_host_file(folder_ / "REQDIR.IN"), std::string(c.unread) + c.late);
    std::filesystem::remove(folder_ / "REQDIR.IN");
  }
}

TEST_F(RequestHandover, LateBytesFollowWhatANewWriterPutInTheNewFile) {
  auto file = read_request_file("REQDIR.IN", "REQDIR.IN", "SP A < B\r\n/EX\r\n", "unread\r\n");
  {
    // The new file comes first: the late bytes are handed over after the watch.
    LateWriter writer(folder_ / "REQDIR.IN", "late\r\n", folder_ / "REQDIR.IN", "new\r\n");
    env_->remove_request_file(folder_ / "REQDIR.IN", *file);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"REQDIR.IN"});
  EXPECT_EQ(read_host_file(folder_ / "REQDIR.IN"), "new\r\nunread\r\nlate\r\n");
}

TEST_F(RequestHandover, TheNewFileTakesTheSpellingOnDisk) {
  // The BBS's own spelling, unless a writer made a file in another case
  // meanwhile: that one answers to the name, so it is used.
  auto file = read_request_file("REQDIR.IN", "reqdir.in", "SP A < B\r\n/EX\r\n", "unread\r\n");
  env_->remove_request_file(folder_ / "REQDIR.IN", *file);
  EXPECT_EQ(names(), std::vector<std::string>{"reqdir.in"});
  EXPECT_EQ(read_host_file(folder_ / "reqdir.in"), "unread\r\n");
  std::filesystem::remove(folder_ / "reqdir.in");

  file = read_request_file("REQDIR.IN", "reqdir.in");
  {
    LateWriter writer(folder_ / "reqdir.in", "late\r\n", folder_ / "Reqdir.In", "new\r\n");
    env_->remove_request_file(folder_ / "REQDIR.IN", *file);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"Reqdir.In"});
  EXPECT_EQ(read_host_file(folder_ / "Reqdir.In"), "new\r\nlate\r\n");
  std::filesystem::remove(folder_ / "Reqdir.In");

  // A folder of the program's spelling beside the file is no request file.
  folder_.make_folder("REQDIR.IN");
  file = read_request_file("REQDIR.IN", "reqdir.in", "SP A < B\r\n/EX\r\n", "unread\r\n");
  env_->remove_request_file(folder_ / "REQDIR.IN", *file);
  EXPECT_EQ(names(), (std::vector<std::string>{"REQDIR.IN", "reqdir.in"}));
  EXPECT_EQ(read_host_file(folder_ / "reqdir.in"), "unread\r\n");
}

TEST_F(RequestHandover, AFailedHandoverKeepsEveryByteOnDisk) {
  const std::string answered = "SP A < B\r\n/EX\r\n";
  const std::string request = folder_ / "REQDIR.IN";
  auto open_answered = [&] {
    folder_.write_file("REQDIR.IN", answered + "unread\r\n");
    int fd = ::open(request.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
  };

  // The request file the name finds is on a full disk (/dev/full). No new
  // one was made: the old one takes its name back, whole, for the next run,
  // as after any abort.
  int fd = open_answered();
  try {
    remove_and_hand_over(request, fd, answered.size(), [] { return std::string("/dev/full"); });
    ADD_FAILURE() << "the handover to a full disk succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kDiskFull);
    EXPECT_EQ(e.detail(), "/dev/full");
  }
  ::close(fd);
  EXPECT_EQ(read_host_file(request), answered + "unread\r\n");
  EXPECT_FALSE(exists(handover_path(request)));

  // A writer made a new one meanwhile: the old one keeps its hidden name,
  // which the error names, beside it.
  fd = open_answered();
  try {
    remove_and_hand_over(request, fd, answered.size(), [&] {
      folder_.write_file("REQDIR.IN", "new\r\n");
      return std::string("/dev/full");
    });
    ADD_FAILURE() << "the handover to a full disk succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kDiskFull);
    EXPECT_EQ(e.detail(), handover_path(request));
  }
  ::close(fd);
  EXPECT_EQ(read_host_file(request), "new\r\n");
  EXPECT_EQ(read_host_file(handover_path(request)), answered + "unread\r\n");
}

}  // namespace
}  // namespace vandrel::platform
