#include "callbookd/lf_lines.h"

#include <cstring>

namespace vandrel::callbook {

LfLines::LfLines(std::istream& in) : in_(in), buffer_(1 << 20) {}

bool LfLines::next(std::string_view& line, bool& ended) {
  for (;;) {
    const char* from = buffer_.data() + begin_;
    if (const void* lf = std::memchr(from, '\n', end_ - begin_)) {
      auto size = static_cast<size_t>(static_cast<const char*>(lf) - from);
      line = std::string_view(from, size);
      begin_ += size + 1;
      ended = true;
      return true;
    }
    if (done_) {
      if (begin_ == end_) return false;
      line = std::string_view(from, end_ - begin_);
      begin_ = end_;
      ended = false;
      return true;
    }
    // The start of a line is moved to the front of the buffer and the
    // rest of the buffer filled behind it.
    size_t kept = end_ - begin_;
    std::memmove(buffer_.data(), from, kept);
    begin_ = 0;
    end_ = kept;
    if (end_ == buffer_.size()) buffer_.resize(2 * buffer_.size());
    in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
    auto got = static_cast<size_t>(in_.gcount());
    end_ += got;
    done_ = got == 0;
  }
}

}  // namespace vandrel::callbook
