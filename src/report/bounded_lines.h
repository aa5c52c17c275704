#pragma once
// Lines of a log read through one buffer of a fixed size, whatever the
// lines hold: a line longer than the buffer (a crash often leaves megabytes
// of NULs without a line end) is handed out as its first bytes and its
// length, and the rest of it is read past. So a report's memory does not
// grow with its input. Lines end as vandrel's own reader ends them: at CR
// LF, a lone CR or a lone LF.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel::report {

/// One line: its bytes (all of them, or the first `kLongLineHead` of a line
/// longer than the buffer) and its whole length.
struct BoundedLine {
  std::string_view text;
  uint64_t length = 0;
  bool cut() const { return text.size() < length; }
};

class BoundedLineReader {
 public:
  /// The buffer's size: no line of a log vandrel writes comes near it.
  static constexpr size_t kBufferSize = 64 * 1024;
  /// The bytes of an overlong line that are kept.
  static constexpr size_t kLongLineHead = 1024;

  explicit BoundedLineReader(std::unique_ptr<platform::InputFile> file);

  /// Reads the next line; false at the end of the file. The line's text
  /// stays valid until the next call. Raises what the file's reading raises.
  bool next(BoundedLine& line);

 private:
  bool fill();
  // The position of the first CR or LF from `from`, or end_.
  size_t line_end(size_t from) const;
  void skip_line_feed_after_cr();

  std::unique_ptr<platform::InputFile> file_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool file_done_ = false;
  bool skip_lf_ = false;  // a CR ended the last line: a LF right after it is its
  std::string long_head_;
};

}  // namespace vandrel::report
