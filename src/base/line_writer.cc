#include "base/line_writer.h"

namespace vandrel {
namespace {
constexpr size_t kBufferSize = 64 * 1024;
// Room for a reply of the usual size or a log record from the start, so
// that the buffer is not made again and again as the first lines come.
constexpr size_t kFirstBufferSize = 4 * 1024;
}

// The buffer grows with what is written, up to kBufferSize: most writers
// take a reply of a few hundred bytes or a log record.
LineWriter::LineWriter(std::unique_ptr<platform::OutputFile> file) : file_(std::move(file)) {
  buffer_.reserve(kFirstBufferSize);
}

LineWriter::~LineWriter() {
  if (!file_) return;
  try {
    flush();
  } catch (...) {
    // An error is already on its way when a writer is dropped unclosed.
  }
}

void LineWriter::write(std::string_view text) {
  if (buffer_.size() + text.size() > kBufferSize) {
    flush();
    if (text.size() > kBufferSize) {
      file_->write(text);
      return;
    }
  }
  buffer_.append(text);
}

void LineWriter::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}

void LineWriter::flush() {
  if (buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);  // a failed write must not be retried by the destructor
  file_->write(pending);
  pending.clear();
  buffer_.swap(pending);  // its memory serves the lines that follow
}

void LineWriter::close() {
  flush();
  auto file = std::move(file_);
  file->close();
}

LineWriter append_lines(platform::Env& env, std::string_view path) {
  return LineWriter(env.open_append(path));
}

LineWriter create_lines(platform::Env& env, std::string_view path) {
  return LineWriter(env.open_create(path));
}

}  // namespace vandrel
