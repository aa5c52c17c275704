#pragma once
// An input file held in memory, read in pieces of a chosen size, so that
// readers can be tried on every way a file may be cut into reads; with
// `fail_after` it raises a read error once that many bytes were read.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/error.h"

namespace vandrel::testing {

/// The piece size of a file whose bytes are held in memory whole (as a kept
/// small file's are): readers take them in place and need not read.
inline constexpr size_t kHeldInMemory = 0;

class StringInputFile : public platform::InputFile {
 public:
  explicit StringInputFile(std::string content, size_t piece = 1 << 20,
                           size_t fail_after = std::string::npos)
      : content_(std::move(content)), piece_(piece), fail_after_(fail_after) {}
  const std::string* held_bytes() override {
    return piece_ == kHeldInMemory ? &content_ : nullptr;
  }
  size_t read(char* buffer, size_t size) override {
    if (pos_ >= fail_after_) throw Error(kDeviceIoError, "memory file");
    size_t n = std::min({size, piece_ == kHeldInMemory ? size : piece_, content_.size() - pos_,
                         fail_after_ - pos_});
    std::memcpy(buffer, content_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  uint64_t length() override { return content_.size(); }

 private:
  std::string content_;
  size_t piece_;
  size_t fail_after_;
  size_t pos_ = 0;
};

inline std::unique_ptr<platform::InputFile> string_file(std::string content,
                                                        size_t piece = 1 << 20) {
  return std::make_unique<StringInputFile>(std::move(content), piece);
}

}  // namespace vandrel::testing
