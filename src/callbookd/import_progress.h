#pragma once
// The progress line of a long import, for a sysop watching it on a terminal:
// bytes read (of how many), rows read, and the rate, rewritten in place
// on standard error a few times a second. Nothing at all is written when
// standard error is no terminal (cron, a script, a log file).

#include <chrono>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace vandrel::callbook {

/// Whether standard error is a terminal.
bool standard_error_is_terminal();

class ImportProgress {
 public:
  /// `shown`: whether anything is written at all.
  explicit ImportProgress(bool shown) : shown_(shown) {}
  ~ImportProgress() { clear(); }
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;

  /// A file starts; `in` tells how far it is read, `size` how long it is.
  void start(const std::string& path, std::istream& in, std::optional<uint64_t> size);
  /// `stored` rows of the file are read so far.
  void update(long long stored);
  /// Takes the line away, before the summary of the file is written.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;

  bool shown_;
  bool on_screen_ = false;
  std::string path_;
  std::istream* in_ = nullptr;
  std::optional<uint64_t> size_;
  Clock::time_point started_;
  Clock::time_point last_shown_;
};

}  // namespace vandrel::callbook
