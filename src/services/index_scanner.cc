#include "services/index_scanner.h"

#include <cstring>

#include "services/line_bounds.h"

namespace vandrel::services {
namespace {

inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

}  // namespace

IndexScanner::IndexScanner(std::string_view phrase, size_t buffer_size, MatcherEngine engine)
    : capacity_(buffer_size) {
  if (!phrase.empty()) matcher_.emplace(phrase, engine);
  matches_nothing_ = phrase.find_first_of("\r\n") != std::string_view::npos;
}

bool IndexScanner::scan(platform::InputFile& file, LineSink sink) {
  if (matches_nothing_) return true;
  if (const std::string* held = file.held_bytes()) return scan_lines(held->data(), held->size(), sink);
  // Made at the first file that is read: a search of files held in memory
  // needs none.
  if (!buffer_) buffer_.reset(new char[capacity_]);
  size_t kept = 0;  // bytes of a line not yet ended, at the front of the buffer
  for (;;) {
    if (kept == capacity_) {
      // One line fills the whole buffer: make room for the rest of it.
      std::unique_ptr<char[]> wider(new char[capacity_ * 2]);
      std::memcpy(wider.get(), buffer_.get(), kept);
      buffer_ = std::move(wider);
      capacity_ *= 2;
    }
    char* data = buffer_.get();
    size_t got = file.read(data + kept, capacity_ - kept);
    if (got == 0) return kept == 0 || scan_lines(data, kept, sink);
    size_t filled = kept + got;
    // Only whole lines are searched; the unended rest waits for the next
    // read, so that a phrase or a line across the buffer's end is seen whole.
    size_t whole = filled;
    while (whole > kept && !is_line_end(data[whole - 1])) --whole;
    if (whole == kept) {
      kept = filled;
      continue;
    }
    if (!scan_lines(data, whole, sink)) return false;
    kept = filled - whole;
    std::memmove(data, data + whole, kept);
  }
}

bool IndexScanner::scan_lines(const char* data, size_t size, LineSink sink) const {
  if (!matcher_) return scan_every_line(data, size, sink);
  size_t from = 0;
  for (;;) {
    size_t at = matcher_->find(data, size, from);
    if (at == PhraseMatcher::npos) return true;
    // The phrase holds no line end, so its line is the one it starts in.
    size_t begin = line_start(data, from, at);
    size_t end = line_end(data, at + matcher_->length(), size);
    if (!sink(std::string_view(data + begin, end - begin))) return false;
    from = end;
  }
}

bool IndexScanner::scan_every_line(const char* data, size_t size, LineSink sink) const {
  size_t at = 0;
  while (at < size) {
    while (at < size && is_line_end(data[at])) ++at;
    size_t begin = at;
    at = line_end(data, at, size);
    if (at > begin && !sink(std::string_view(data + begin, at - begin))) return false;
  }
  return true;
}

}  // namespace vandrel::services
