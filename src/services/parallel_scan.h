#pragma once
// Scans a run of index files for one phrase and hands back each file's
// matching lines in the order the files were given. A large file is scanned
// on a worker thread while the caller goes on with the files before it: one
// core reading a file of the page cache is held up by the memory, and
// several cores read several files in about the time of one. Small files
// (those held in memory, and any below `kLargeFile`) are scanned at once by
// the caller's thread, so a search of small areas starts no thread at all.
//
// The caller opens the files (on its own thread: the platform is not shared
// between threads) and takes the results in order; at most `window` files
// wait to be taken or scanned, which bounds the memory the results hold.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::services {

/// The matching lines of one file, packed one after the other.
struct ScannedLines {
  std::string bytes;
  std::vector<size_t> ends;  // where each line ends in `bytes`
  /// What ended the scan early (a read error, too little memory); the lines
  /// before it are kept.
  std::exception_ptr error;

  size_t size() const { return ends.size(); }
  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(begin, ends[i] - begin);
  }
};

class ParallelScan {
 public:
  /// From this length on a file is scanned by a worker.
  static constexpr uint64_t kLargeFile = 1 << 20;

  /// `phrase` as for IndexScanner. A file's scan stops after the line that
  /// brings its lines past `enough_bytes` bytes (the caller would stop
  /// there anyway). `workers` threads at most (0: none, everything is
  /// scanned by the caller).
  ParallelScan(std::string_view phrase, uint64_t enough_bytes, unsigned workers);
  ~ParallelScan();
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;

  /// Queues the next file; null stands for one that could not be opened and
  /// gives no lines.
  void add(std::unique_ptr<platform::InputFile> file);
  /// How many files were added and not yet taken.
  size_t waiting() const { return waiting_; }
  /// The lines of the oldest file not yet taken, once its scan is done.
  ScannedLines take();

  /// The number of workers for this machine: its cores, at most 8.
  static unsigned workers_for_this_machine();

 private:
  struct State;
  std::unique_ptr<State> state_;
  size_t waiting_ = 0;  // counted by the caller's thread, which alone adds and takes
};

}  // namespace vandrel::services
