/*
 * Joins two open handles into one shared file: appended bytes go through the output side, while
 * looks, cuts and overwrites go through the raw side. The raw side may be null, and then lengths
 * are 0, reads are empty and changes in place do nothing.
 */
#include "platform/unlocked_shared_file.h"

namespace vandrel::platform {
namespace {

class UnlockedSharedFile final : public SharedFile {
 public:
  UnlockedSharedFile(std::unique_ptr<OutputFile> out, std::unique_ptr<RawFile> raw)
      : out_(std::move(out)), raw_(std::move(raw)) {}

  bool mendable() override { return raw_ != nullptr; }
  uint64_t length() override { return raw_ ? raw_->length() : 0; }
  std::string read_at(uint64_t offset, size_t size) override {
    return raw_ ? raw_->read_at(offset, size) : std::string();
  }
  void append(std::string_view bytes) override { out_->write(bytes); }
  void truncate(uint64_t length) override {
    if (raw_) raw_->truncate(length);
  }
  // No other writer can add to the file between a look and the cut.
  bool truncate_alone(uint64_t length) override {
    truncate(length);
    // True even when raw_ is null and nothing was cut.
    return true;
  }
  void overwrite(uint64_t offset, std::string_view bytes) override {
    if (raw_) raw_->write_at(offset, bytes);
  }
  void close() override {
    if (raw_) raw_->close();
    out_->close();
  }

 private:
  std::unique_ptr<OutputFile> out_;
  std::unique_ptr<RawFile> raw_;
};

}  // namespace

// Takes over both handles; `out` must not be null.
std::unique_ptr<SharedFile> unlocked_shared_file(std::unique_ptr<OutputFile> out, std::unique_ptr<RawFile> raw) {
  return std::make_unique<UnlockedSharedFile>(std::move(out), std::move(raw));
}

}  // namespace vandrel::platform
