#pragma once
// Reads a text file line by line through one large buffer. A line ends at
// carriage return and line feed, and also at a lone carriage return or a lone
// line feed, so that no line handed out ever holds a line-end character.

#include <memory>
#include <string_view>

#include "platform/env.h"

namespace vandrel {

class LineReader {
 public:
  explicit LineReader(std::unique_ptr<platform::InputFile> file);

  /// Whether no further line can be read.
  bool at_end();
  /// The next line without its line end. The view stays valid until the
  /// next call. Raises error 62 at the end of the file.
  std::string_view read_line();
  /// The unread bytes the reader holds already, for a look ahead that
  /// reads nothing more. Valid until the next call.
  std::string_view held() const { return {data_ + begin_, end_ - begin_}; }
  /// The length of the file in bytes.
  uint64_t length() { return file_->length(); }
  /// The file read from.
  platform::InputFile& file() { return *file_; }
  /// After the end was reached: looks again for bytes appended to the file
  /// since, and returns whether there are any, to be read next.
  bool read_on();

  /// Makes the reader patient with a file that someone may be appending
  /// to: a last line without its line end is only taken as such after a
  /// moment's wait and another look (see `InputFile::settle`).
  void wait_for_appends() { patient_ = true; }
  /// `at_end` for a reader in the middle of a message: a patient reader
  /// that finds the file ending there waits a moment and looks again.
  bool at_end_within_message();

 private:
  bool fill();
  void grow();

  std::unique_ptr<platform::InputFile> file_;
  size_t size_ = 0;  // of the buffer
  std::unique_ptr<char[]> buffer_;
  // The bytes read from: the buffer, or a file's bytes held in memory whole
  // (which are then read in place, without a buffer).
  const char* data_ = nullptr;
  size_t begin_ = 0;  // first unread byte
  size_t end_ = 0;    // one past the last byte read from the file
  bool file_done_ = false;
  bool skip_lf_ = false;  // the previous line ended in CR; a LF right after belongs to it
  bool patient_ = false;
};

/// Opens `path` for reading line by line.
LineReader open_lines(platform::Env& env, std::string_view path);
/// Opens `path` for reading line by line at once, to its end (see
/// `Env::open_read_whole`).
LineReader open_whole_lines(platform::Env& env, std::string_view path);

}  // namespace vandrel
