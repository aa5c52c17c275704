#include "platform/linux/written_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/error.h"
#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::read_host_file;
using testing::TempFolder;

void append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// A run long enough for the early writing to take its turns while the
// files grow, are replaced and deleted: the final sync still forces what
// is there, and every byte written stands.
TEST(WrittenFiles, ALongRunKeepsEveryByteWithTheEarlyWriting) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "PIPE").c_str(), 0600), 0);
  WrittenFiles written;
  const std::string reply = folder / "REQDIR.OUT", log = folder / "VANDACT.LOG";
  written.remember(reply);
  written.remember(log);
  // A named pipe is never opened by the early writing, and the final sync
  // passes it without waiting for a writer.
  written.remember(folder / "PIPE");
  written.remember(folder / "GONE.OUT");
  std::string expected;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    std::string line = "reply line " + std::to_string(i) + "\r\n";
    append(reply, line);
    expected += line;
    append(log, "x");
    if (i == 10) append(folder / "GONE.OUT", "soon deleted");
    if (i == 20) ::unlink((folder / "GONE.OUT").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  written.sync_all();
  EXPECT_EQ(read_host_file(reply), expected);
  // The early writing is over: files noted later are only forced by a sync.
  written.remember(folder / "LATE.LOG");
  append(folder / "LATE.LOG", "late");
  written.sync_all();
  EXPECT_EQ(read_host_file(folder / "LATE.LOG"), "late");
}

}  // namespace
}  // namespace vandrel::platform
