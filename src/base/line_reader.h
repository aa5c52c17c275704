#pragma once
// Reads a text file line by line through one large buffer. A line ends at
// carriage return and line feed, and also at a lone carriage return or a lone
// line feed, so that no line handed out ever holds a line-end character.

#include <memory>
#include <optional>
#include <string_view>

#include "base/digest.h"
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

  /// Reads on past the bytes the reader holds (unread ones included);
  /// returns whether the file gave any.
  bool take_more();
  /// Whether the last line read ended at the end of the file without its
  /// line end (a writer may still be adding to it).
  bool last_line_unended() const { return unended_; }

  /// Where the reader stands: the bytes of the file taken so far.
  uint64_t offset() const { return base_ + begin_; }
  /// The digest of the bytes taken so far (see base/digest.h).
  uint64_t digest();
  /// Takes the next `count` bytes (or as many as the file has) unread.
  void skip(uint64_t count);
  /// Remembers where the reader stands, for `rewind`: the bytes from there
  /// stay in the buffer until `unmark`.
  void mark();
  /// Goes back to the mark, so that the lines from there are read again.
  void rewind();
  void unmark() { mark_.reset(); }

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
  bool unended_ = false;
  uint64_t base_ = 0;     // the file offset of data_[0]
  uint64_t hashed_ = 0;   // the file offset up to which `digest_` has taken the bytes
  Digest digest_;
  std::optional<size_t> mark_;  // in the buffer
  bool mark_skip_lf_ = false;
  void hash_to(size_t index);
};

/// Whether `bytes` are whole lines each ended by CR LF, with no other CR or
/// LF: then the lines a reader hands out, each written with CR LF, give
/// back `bytes` exactly.
bool is_crlf_lines(std::string_view bytes);

/// Opens `path` for reading line by line.
LineReader open_lines(platform::Env& env, std::string_view path);
/// Opens `path` for reading line by line at once, to its end (see
/// `Env::open_read_whole`).
LineReader open_whole_lines(platform::Env& env, std::string_view path);

}  // namespace vandrel
