/*
 * Keeps one line on standard error up to date: `start` notes the file, its stream and the time,
 * `update` redraws at most four times a second, and `clear` erases the line only if one was drawn.
 * The stream must stay alive while updates come.
 */
#include "callbookd/import_progress.h"

#include <cstdio>

namespace vandrel::callbook {
namespace {

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

void ImportProgress::start(const std::string& path, std::istream& in,
                           std::optional<uint64_t> size) {
  path_ = path;
  in_ = &in;
  size_ = size;
  started_ = Clock::now();
  last_shown_ = started_ - std::chrono::seconds(1);  // the first note shows at once
}

void ImportProgress::update(long long stored) {
  if (!shown_ || in_ == nullptr) return;
  auto now = Clock::now();
  if (now - last_shown_ < std::chrono::milliseconds(250)) return;
  last_shown_ = now;
  // `tellg` gives -1 on a failed stream, which would turn into a huge count if cast unchecked.
  auto at = in_->tellg();
  uint64_t read = at < 0 ? 0 : static_cast<uint64_t>(at);
  double seconds = std::chrono::duration<double>(now - started_).count();
  std::fprintf(stderr, "\r%s: %.1f", path_.c_str(), megabytes(read));
  if (size_) std::fprintf(stderr, " of %.1f", megabytes(*size_));
  // The closing escape sequence erases what a longer earlier line left behind.
  std::fprintf(stderr, " MB read, %lld rows read, %.0f rows/s\x1b[K", stored,
               seconds > 0 ? static_cast<double>(stored) / seconds : 0.0);
  std::fflush(stderr);
  on_screen_ = true;
}

void ImportProgress::clear() {
  if (!on_screen_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  on_screen_ = false;
}

}  // namespace vandrel::callbook
