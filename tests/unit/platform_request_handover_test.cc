// The end of a request file that a BBS appends to, over the real host Env:
// the file leaves its name for its handover name (a numbered one while an
// earlier run's is there), the parked file counts as closed to writers only
// while no process holds it open for writing, and the handover files are
// found in any case of the request file's name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/linux/request_handover.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::read_host_file;
using testing::TempFolder;

bool exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

class RequestHandover : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::unique_ptr<Env> env_ = make_host_env(0, nullptr);
};

TEST_F(RequestHandover, TheFileLeavesItsNameAndStaysReadableThroughTheOpenFile) {
  folder_.write_file("REQDIR.IN", "SP A < B\r\n");
  auto file = env_->open_read(folder_ / "REQDIR.IN");
  std::string parked = env_->park_request_file(folder_ / "REQDIR.IN", *file);
  EXPECT_EQ(parked, handover_path(folder_ / "REQDIR.IN"));
  EXPECT_FALSE(exists(folder_ / "REQDIR.IN")) << "writers from now on make a new request file";
  EXPECT_EQ(read_host_file(parked), "SP A < B\r\n");
  // An earlier run's handover file stays; the next takes a name beside it.
  folder_.write_file("REQDIR.IN", "SP C < D\r\n");
  auto second = env_->open_read(folder_ / "REQDIR.IN");
  EXPECT_EQ(env_->park_request_file(folder_ / "REQDIR.IN", *second), parked + "1");
  EXPECT_EQ(read_host_file(parked), "SP A < B\r\n");
  EXPECT_EQ(env_->handover_files(folder_ / "REQDIR.IN"),
            (std::vector<std::string>{parked, parked + "1"}));
}

TEST_F(RequestHandover, WritersAreGoneOnlyOnceNoProcessHoldsTheFileForWriting) {
  folder_.write_file("REQDIR.IN", "SP A < B\r\n");
  int writer = ::open((folder_ / "REQDIR.IN").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  auto file = env_->open_read(folder_ / "REQDIR.IN");
  env_->park_request_file(folder_ / "REQDIR.IN", *file);
  EXPECT_FALSE(env_->writers_gone(*file)) << "a writer between its open and its write";
  ::close(writer);
  EXPECT_TRUE(env_->writers_gone(*file));
  EXPECT_TRUE(env_->writers_gone(*file)) << "the look lets the lease go again";
}

TEST_F(RequestHandover, HandoverFilesAreFoundForTheNameInAnyCase) {
  folder_.write_file(".reqdir.in.ending", "x");
  folder_.write_file(".REQDIR.IN.ending7", "x");
  folder_.write_file(".REQDIR.IN.endingx", "not one");
  folder_.write_file(".OTHER.IN.ending", "not one");
  EXPECT_EQ(env_->handover_files(folder_ / "REQDIR.IN"),
            (std::vector<std::string>{folder_ / ".REQDIR.IN.ending7", folder_ / ".reqdir.in.ending"}));
  TempFolder empty;
  EXPECT_TRUE(env_->handover_files(empty / "REQDIR.IN").empty());
}

}  // namespace
}  // namespace vandrel::platform
