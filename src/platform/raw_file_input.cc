#include "platform/raw_file_input.h"

#include <algorithm>
#include <cstring>

namespace vandrel::platform {
namespace {

// A file of the usual size is read whole and read in place: most fit one
// small read, and one that comes back short is the whole file, so that its
// length need not be asked for first.
class RawFileInput final : public InputFile {
 public:
  explicit RawFileInput(RawFile& file) : file_(file) {
    whole_ = file_.read_at(0, kFirstRead);
    if (whole_.size() < kFirstRead) {
      length_ = whole_.size();
      held_ = true;
      return;
    }
    length_ = file_.length();
    if (length_ <= kReadWholeAtMost) {
      whole_ = file_.read_at(0, static_cast<size_t>(length_));
      held_ = true;
    }
  }

  const std::string* held_bytes() override { return held_ ? &whole_ : nullptr; }

  size_t read(char* buffer, size_t size) override {
    if (position_ >= length_) return 0;
    std::string bytes = file_.read_at(position_, std::min<uint64_t>(size, length_ - position_));
    if (bytes.empty()) position_ = length_;  // it was shortened meanwhile
    std::memcpy(buffer, bytes.data(), bytes.size());
    position_ += bytes.size();
    return bytes.size();
  }

  uint64_t length() override { return length_; }

 private:
  static constexpr size_t kFirstRead = 4 * 1024;
  static constexpr uint64_t kReadWholeAtMost = 64 * 1024;

  RawFile& file_;
  uint64_t length_ = 0;
  uint64_t position_ = 0;
  std::string whole_;
  bool held_ = false;
};

}  // namespace

std::unique_ptr<InputFile> read_raw_file(RawFile& file) {
  return std::make_unique<RawFileInput>(file);
}

}  // namespace vandrel::platform
