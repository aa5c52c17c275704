// The default `Env::open_shared`, for doubles: the reply is appended through
// `open_append` and looked at through `open_to_mend`; nothing is locked.

#include "platform/env.h"
#include "platform/error.h"

namespace vandrel::platform {
namespace {

class ComposedSharedFile final : public SharedFile {
 public:
  // `out` must not be null, since append() and close() use it unchecked; `raw` may be.
  ComposedSharedFile(std::unique_ptr<OutputFile> out, std::unique_ptr<RawFile> raw)
      : out_(std::move(out)), raw_(std::move(raw)) {}

  bool mendable() override { return raw_ != nullptr; }
  // Without raw_ the length is 0, as for an empty file; only mendable() tells the two apart.
  uint64_t length() override { return raw_ ? raw_->length() : 0; }
  std::string read_at(uint64_t offset, size_t size) override {
    return raw_ ? raw_->read_at(offset, size) : std::string();
  }
  void append(std::string_view bytes) override { out_->write(bytes); }
  void truncate(uint64_t length) override {
    if (raw_) raw_->truncate(length);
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

std::unique_ptr<SharedFile> Env::open_shared(std::string_view path) {
  // The append open stands in its own statement because two opens written as arguments of one call
  // could run in either order, and a file that the append creates might then not exist yet for
  // open_to_mend.
  std::unique_ptr<OutputFile> out = open_append(path);
  return std::make_unique<ComposedSharedFile>(std::move(out), open_to_mend(path));
}

}  // namespace vandrel::platform
