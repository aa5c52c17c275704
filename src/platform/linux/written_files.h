#pragma once
// The files this process has written, so that one call can force them and
// their folders to stable storage before a step that must not lose them.
//
// A long run writes many megabytes of replies, which the system would keep
// in memory until that call and then write while the run waits. So from the
// first file noted on, a thread of its own asks the system every quarter of
// a second to start writing what the files gained since (it does not wait
// for the disk): the disk then works while the run goes on, and the final
// call finds little left to do. That call still forces everything itself;
// the early writing only saves it time, and stays off under a small limit
// of open files, where the descriptors it takes for an instant may be the
// ones the run needs.

#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace vandrel::platform {

class WrittenFiles {
 public:
  WrittenFiles() = default;
  ~WrittenFiles();
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;

  /// Notes a host path opened for writing; `early` false for a small file
  /// rewritten in place again and again (the run journal), which the early
  /// writing leaves to the final sync: forcing it every quarter of a second
  /// would cost a commit of the file system's own journal each time.
  void remember(const std::string& host_path, bool early = true);
  /// Forces every noted file that still exists, and the folders of all of
  /// them (so that creations and deletions last too), to stable storage.
  /// Raises the numbered error of a failure.
  /// Ends the early writing first; it does not start again.
  void sync_all();

 private:
  // How far the early writing went in a file.
  struct Started {
    dev_t device = 0;
    ino_t inode = 0;
    off_t length = 0;
  };

  void write_early();
  static void write_data_now(const std::string& path, Started& started);
  void stop_writing_early();

  std::mutex mutex_;  // over paths_ and the early writer's state
  std::set<std::string> paths_;
  std::set<std::string> late_paths_;  // forced by the final sync only
  std::array<std::string, 4> recent_;  // the last of paths_ noted (paths_ only grows)
  size_t next_recent_ = 0;
  std::map<std::string, Started> started_;  // the early writer's own
  std::condition_variable wake_;
  bool early_writing_over_ = false;
  std::thread early_writer_;
};

}  // namespace vandrel::platform
