#include "report/compressed_input.h"

#include <zlib.h>

#include <cstring>

#include "platform/error.h"

namespace vandrel::report {
namespace {

constexpr size_t kInputSize = 128 * 1024;

// Inflates gzip members one after the other (`cat a.gz b.gz` is one gzip
// file), so that a log compressed in pieces reads whole.
class GzipInput : public platform::InputFile {
 public:
  GzipInput(std::unique_ptr<platform::InputFile> file, std::string path,
            std::unique_ptr<char[]> input, size_t filled)
      : file_(std::move(file)), path_(std::move(path)), input_(std::move(input)) {
    stream_.next_in = reinterpret_cast<Bytef*>(input_.get());
    stream_.avail_in = static_cast<uInt>(filled);
    // 15 window bits, +16: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream_, 15 + 16) != Z_OK) fail("zlib cannot start");
  }
  ~GzipInput() override { inflateEnd(&stream_); }

  size_t read(char* buffer, size_t size) override {
    stream_.next_out = reinterpret_cast<Bytef*>(buffer);
    stream_.avail_out = static_cast<uInt>(size);
    while (stream_.avail_out == size && !done_) {
      if (stream_.avail_in == 0 && !refill()) {
        if (in_member_) fail("compressed data end early: the file is cut short");
        done_ = true;
        break;
      }
      in_member_ = true;
      int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        in_member_ = false;
        inflateReset(&stream_);
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        fail("compressed data are damaged");
      }
    }
    return size - stream_.avail_out;
  }

  // Inflated lengths are not known ahead; the compressed one sizes the
  // reader's buffer, which grows for long lines anyway.
  uint64_t length() override { return file_->length(); }

 private:
  bool refill() {
    size_t got = file_->read(input_.get(), kInputSize);
    stream_.next_in = reinterpret_cast<Bytef*>(input_.get());
    stream_.avail_in = static_cast<uInt>(got);
    return got > 0;
  }

  [[noreturn]] void fail(const char* what) {
    throw Error(kDeviceIoError, path_ + ": " + what);
  }

  std::unique_ptr<platform::InputFile> file_;
  std::string path_;
  std::unique_ptr<char[]> input_;
  z_stream stream_{};
  bool in_member_ = false;
  bool done_ = false;
};

// A file that is not compressed: the bytes read to look for the magic
// first, then the rest straight from the file.
class PlainInput : public platform::InputFile {
 public:
  PlainInput(std::unique_ptr<platform::InputFile> file, std::unique_ptr<char[]> head,
             size_t filled)
      : file_(std::move(file)), head_(std::move(head)), filled_(filled) {}

  size_t read(char* buffer, size_t size) override {
    if (taken_ < filled_) {
      size_t count = std::min(size, filled_ - taken_);
      std::memcpy(buffer, head_.get() + taken_, count);
      taken_ += count;
      return count;
    }
    return file_->read(buffer, size);
  }
  uint64_t length() override { return file_->length(); }

 private:
  std::unique_ptr<platform::InputFile> file_;
  std::unique_ptr<char[]> head_;
  size_t filled_;
  size_t taken_ = 0;
};

}  // namespace

std::unique_ptr<platform::InputFile> decompressing(std::unique_ptr<platform::InputFile> file,
                                                   std::string path) {
  auto head = std::make_unique_for_overwrite<char[]>(kInputSize);
  size_t filled = 0;
  // Two bytes tell; a short read of the first ones must not hide them.
  while (filled < 2) {
    size_t got = file->read(head.get() + filled, kInputSize - filled);
    if (got == 0) break;
    filled += got;
  }
  if (filled >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
      static_cast<unsigned char>(head[1]) == 0x8b)
    return std::make_unique<GzipInput>(std::move(file), std::move(path), std::move(head), filled);
  return std::make_unique<PlainInput>(std::move(file), std::move(head), filled);
}

}  // namespace vandrel::report
