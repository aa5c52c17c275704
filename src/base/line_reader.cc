#include "base/line_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace vandrel {
namespace {

constexpr uint64_t kLargestBuffer = 256 * 1024;
constexpr uint64_t kSmallestBuffer = 256;

// Small files (the settings and trailer files read for every message) get a
// small buffer; large ones a buffer large enough to stream them cheaply.
size_t buffer_size_for(uint64_t length) {
  return static_cast<size_t>(std::clamp(length + 1, kSmallestBuffer, kLargestBuffer));
}

}  // namespace

LineReader::LineReader(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {
  if (const std::string* held = file_->held_bytes()) {
    data_ = held->data();
    end_ = held->size();
    file_done_ = true;
    return;
  }
  size_ = buffer_size_for(file_->length());
  buffer_ = std::make_unique_for_overwrite<char[]>(size_);
  data_ = buffer_.get();
}

// Doubles the buffer, keeping what it holds. Its bytes are never cleared:
// only what the file filled in is ever read.
void LineReader::grow() {
  auto larger = std::make_unique_for_overwrite<char[]>(size_ * 2);
  std::memcpy(larger.get(), buffer_.get(), end_);
  buffer_ = std::move(larger);
  data_ = buffer_.get();
  size_ *= 2;
}

// Moves what is unread to the front and reads more behind it; a line longer
// than the buffer makes the buffer grow. Returns false when nothing was added.
bool LineReader::fill() {
  if (file_done_) return false;
  // What goes from the buffer is taken into the digest first. A mark keeps
  // the bytes from it.
  // The bytes move only when the buffer is full: a line handed out before
  // (a view into the buffer) stays valid while there is room behind it,
  // and a look for more at the end of the file moves nothing.
  size_t drop = mark_ ? std::min(begin_, *mark_) : begin_;
  if (drop > 0 && end_ == size_) {
    hash_to(drop);
    std::memmove(buffer_.get(), buffer_.get() + drop, end_ - drop);
    end_ -= drop;
    begin_ -= drop;
    if (mark_) *mark_ -= drop;
    base_ += drop;
  }
  if (end_ == size_) grow();
  size_t got = file_->read(buffer_.get() + end_, size_ - end_);
  if (got == 0) {
    file_done_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool LineReader::at_end() {
  if (skip_lf_) {
    if (begin_ == end_) fill();
    if (begin_ < end_ && data_[begin_] == '\n') ++begin_;
    if (begin_ < end_ || file_done_) skip_lf_ = false;
  }
  while (begin_ == end_) {
    if (!fill()) return true;
  }
  return false;
}

std::string_view LineReader::read_line() {
  if (at_end()) throw Error(kInputPastEndOfFile);
  unended_ = false;
  size_t scanned = begin_;
  for (;;) {
    const char* start = data_ + scanned;
    size_t n = end_ - scanned;
    const void* lf = std::memchr(start, '\n', n);
    const void* cr = std::memchr(start, '\r', lf ? static_cast<const char*>(lf) - start : n);
    const char* stop = static_cast<const char*>(cr ? cr : lf);
    if (stop) {
      std::string_view line(data_ + begin_, stop - (data_ + begin_));
      begin_ = stop - data_ + 1;
      if (*stop == '\r') {
        if (begin_ < end_) {
          if (data_[begin_] == '\n') ++begin_;
        } else {
          skip_lf_ = true;  // the LF, if any, is still in the file
        }
      }
      return line;
    }
    scanned = end_;
    size_t offset = begin_;
    if (!fill()) {
      // The last line of the file has no line end.
      std::string_view line(data_ + begin_, end_ - begin_);
      begin_ = end_;
      unended_ = true;
      return line;
    }
    scanned -= offset - begin_;  // fill() moved the unread bytes towards the front
  }
}

void LineReader::hash_to(size_t index) {
  uint64_t to = base_ + index;
  if (to <= hashed_) return;
  digest_.add(std::string_view(data_ + (hashed_ - base_), static_cast<size_t>(to - hashed_)));
  hashed_ = to;
}

uint64_t LineReader::digest() {
  hash_to(begin_);
  return digest_.value();
}

void LineReader::skip(uint64_t count) {
  while (count > 0 && !at_end()) {
    size_t take = static_cast<size_t>(std::min<uint64_t>(count, end_ - begin_));
    begin_ += take;
    count -= take;
    hash_to(begin_);
  }
}

bool LineReader::take_more() {
  if (!buffer_) return false;
  file_->read_on();
  file_done_ = false;
  return fill();
}

void LineReader::mark() {
  mark_ = begin_;
  mark_skip_lf_ = skip_lf_;
}

void LineReader::rewind() {
  if (!mark_) return;
  begin_ = *mark_;
  skip_lf_ = mark_skip_lf_;
  mark_.reset();
}

bool LineReader::read_on() {
  if (!buffer_) return false;  // bytes held in memory whole do not grow
  file_->read_on();
  file_done_ = false;
  return !at_end();
}

bool is_crlf_lines(std::string_view bytes) {
  if (!bytes.ends_with("\r\n")) return false;
  const char* data = bytes.data();
  size_t at = 0;
  while (at < bytes.size()) {
    auto lf = static_cast<const char*>(std::memchr(data + at, '\n', bytes.size() - at));
    // Ending with CR LF, the bytes have a line feed from every place on.
    auto cr = static_cast<const char*>(std::memchr(data + at, '\r', static_cast<size_t>(lf - data) - at));
    if (cr != lf - 1) return false;  // a lone CR, or an LF with none before it
    at = static_cast<size_t>(lf - data) + 1;
  }
  return true;
}

LineReader open_lines(platform::Env& env, std::string_view path) {
  return LineReader(env.open_read(path));
}

LineReader open_whole_lines(platform::Env& env, std::string_view path) {
  return LineReader(env.open_read_whole(path));
}

}  // namespace vandrel
