#include "report/bounded_lines.h"

#include <cstring>

namespace vandrel::report {

BoundedLineReader::BoundedLineReader(std::unique_ptr<platform::InputFile> file)
    : file_(std::move(file)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

// Moves the unread bytes to the front and reads on behind them; false when
// nothing more came.
bool BoundedLineReader::fill() {
  if (file_done_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == kBufferSize) return false;
  size_t got = file_->read(buffer_.get() + end_, kBufferSize - end_);
  if (got == 0) {
    file_done_ = true;
    return false;
  }
  end_ += got;
  return true;
}

size_t BoundedLineReader::line_end(size_t from) const {
  const char* start = buffer_.get() + from;
  const size_t count = end_ - from;
  const void* cr = std::memchr(start, '\r', count);
  const size_t cr_at = cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : count;
  const void* lf = std::memchr(start, '\n', cr_at);
  return from + (lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : cr_at);
}

void BoundedLineReader::skip_line_feed_after_cr() {
  if (!skip_lf_) return;
  if (begin_ == end_) fill();
  if (begin_ < end_) {
    if (buffer_[begin_] == '\n') ++begin_;
    skip_lf_ = false;
  }
}

bool BoundedLineReader::next(BoundedLine& line) {
  skip_line_feed_after_cr();
  if (begin_ == end_ && !fill()) return false;
  size_t searched = begin_;
  for (;;) {
    size_t end = line_end(searched);
    if (end < end_) {
      line.text = std::string_view(buffer_.get() + begin_, end - begin_);
      line.length = end - begin_;
      skip_lf_ = buffer_[end] == '\r';
      begin_ = end + 1;
      return true;
    }
    searched = end_ - begin_;  // after the fill, the unread bytes start at 0
    if (!fill()) break;
  }
  if (end_ - begin_ < kBufferSize) {
    // The last line, without a line end.
    line.text = std::string_view(buffer_.get() + begin_, end_ - begin_);
    line.length = end_ - begin_;
    begin_ = end_;
    return true;
  }
  // A line that fills the buffer: its head is kept, the rest read past.
  long_head_.assign(buffer_.get(), kLongLineHead);
  uint64_t length = 0;
  for (;;) {
    size_t end = line_end(begin_);
    length += end - begin_;
    if (end < end_) {
      skip_lf_ = buffer_[end] == '\r';
      begin_ = end + 1;
      break;
    }
    begin_ = end_ = 0;
    if (!fill()) break;
  }
  line.text = long_head_;
  line.length = length;
  return true;
}

}  // namespace vandrel::report
