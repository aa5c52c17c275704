#include "run/preview_env.h"

#include "platform/error.h"
#include "platform/whole_file.h"

namespace vandrel {
namespace {

// A file of fixed bytes, read from its start.
class BytesInput final : public platform::InputFile {
 public:
  explicit BytesInput(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t read(char* buffer, size_t size) override {
    size_t n = std::min(size, bytes_.size() - at_);
    bytes_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }
  uint64_t length() override { return bytes_.size(); }
  const std::string* held_bytes() override { return &bytes_; }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Appends that go into a string (or nowhere).
class KeptOutput final : public platform::OutputFile {
 public:
  explicit KeptOutput(std::string* kept) : kept_(kept), start_(kept ? kept->size() : 0) {}
  void write(std::string_view bytes) override {
    if (kept_) kept_->append(bytes);
  }
  void sync() override {}
  void close() override {}
  // Where the kept appends begin; a file whose writes go nowhere is like
  // one that is no regular file.
  std::optional<uint64_t> length_at_open() override {
    return kept_ ? std::optional<uint64_t>(start_) : std::nullopt;
  }

 private:
  std::string* kept_;
  size_t start_;
};

// A file read and written at positions in memory: the bytes it had on
// disk, changed only here.
class CopiedRaw final : public platform::RawFile {
 public:
  explicit CopiedRaw(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t length() override { return bytes_.size(); }
  std::string read_at(uint64_t offset, size_t size) override {
    return offset >= bytes_.size() ? std::string() : bytes_.substr(offset, size);
  }
  void write_at(uint64_t offset, std::string_view bytes) override {
    if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
    bytes_.replace(offset, bytes.size(), bytes);
  }
  void truncate(uint64_t length) override { bytes_.resize(length); }
  void close() override {}

 private:
  std::string bytes_;
};

bool is_missing(const Error& e) { return e.number() == kFileNotFound; }

}  // namespace

std::unique_ptr<platform::InputFile> bytes_input(std::string bytes) {
  return std::make_unique<BytesInput>(std::move(bytes));
}

template <typename Open>
std::unique_ptr<platform::InputFile> PreviewEnv::read_or_made(std::string_view path, Open open) {
  try {
    return open();
  } catch (const Error& e) {
    if (!is_missing(e) || !made_.contains(path)) throw;
  }
  return bytes_input({});
}

std::unique_ptr<platform::InputFile> PreviewEnv::open_read(std::string_view path) {
  return read_or_made(path, [&] { return target().open_read(path); });
}

std::unique_ptr<platform::InputFile> PreviewEnv::open_read_whole(std::string_view path) {
  return read_or_made(path, [&] { return target().open_read_whole(path); });
}

uint64_t PreviewEnv::file_length(std::string_view path) {
  try {
    return target().file_length(path);
  } catch (const Error& e) {
    if (!is_missing(e) || !made_.contains(path)) throw;
  }
  return 0;
}

std::unique_ptr<platform::OutputFile> PreviewEnv::open_append(std::string_view path) {
  if (!previewed_path_.empty() && path == previewed_path_) {
    // A folder in its place fails a run's open so (the system's EISDIR);
    // the preview must not show a reply that no run could write.
    if (target().path_kind(path) == platform::PathKind::kFolder) throw Error(kPathFileAccessError, path);
    return std::make_unique<KeptOutput>(&previewed_);
  }
  made_.emplace(path);
  return std::make_unique<KeptOutput>(nullptr);
}

std::unique_ptr<platform::OutputFile> PreviewEnv::open_create(std::string_view path) {
  made_.emplace(path);
  return std::make_unique<KeptOutput>(nullptr);
}

// The rotation counter is read and rewritten through this: the rewrite
// stays in memory, so the file keeps the line the next real reply gets.
std::unique_ptr<platform::RawFile> PreviewEnv::open_raw(std::string_view path) {
  std::string bytes;
  try {
    bytes = *platform::read_whole(*target().open_read(path));
  } catch (const Error& e) {
    if (!is_missing(e)) throw;
    made_.emplace(path);
  }
  return std::make_unique<CopiedRaw>(std::move(bytes));
}

}  // namespace vandrel
