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
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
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
      if (patient_ && buffer_) {
        file_->settle();
        file_->read_on();
        file_done_ = false;
        if (fill()) {
          scanned = begin_;  // the unread bytes were moved to the front: look at them again
          continue;
        }
      }
      // The last line of the file has no line end.
      std::string_view line(data_ + begin_, end_ - begin_);
      begin_ = end_;
      return line;
    }
    scanned -= offset;  // fill() moved the unread bytes to the front
  }
}

bool LineReader::at_end_within_message() {
  if (!at_end()) return false;
  if (!patient_ || !buffer_) return true;
  file_->settle();
  return !read_on();
}

bool LineReader::read_on() {
  if (!buffer_) return false;  // bytes held in memory whole do not grow
  file_->read_on();
  file_done_ = false;
  return !at_end();
}

LineReader open_lines(platform::Env& env, std::string_view path) {
  return LineReader(env.open_read(path));
}

LineReader open_whole_lines(platform::Env& env, std::string_view path) {
  return LineReader(env.open_read_whole(path));
}

}  // namespace vandrel
