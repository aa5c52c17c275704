#include "platform/linux/kept_files.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/linux/files.h"
#include "platform/linux/resolved_paths.h"
#include "platform/whole_file.h"

namespace vandrel::platform {
namespace {

long long nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;
  long long changed = 0;

  explicit FileState(const struct stat& status)
      : device(status.st_dev),
        inode(status.st_ino),
        size(status.st_size),
        modified(nanoseconds(status.st_mtim)),
        changed(nanoseconds(status.st_ctim)) {}
  bool operator==(const FileState&) const = default;
};

struct KeptFile {
  FileState state;
  std::shared_ptr<const std::string> bytes;
  // The count of change events when the state was last found unchanged,
  // while the file was watched; ChangeWatch::kNever otherwise.
  uint64_t checked = ChangeWatch::kNever;
};

// Reads a kept file's bytes; the bytes stay while a reader has them, even
// when the table forgets the file meanwhile.
class KeptInputFile final : public InputFile {
 public:
  explicit KeptInputFile(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

  size_t read(char* buffer, size_t size) override {
    size_t count = std::min(size, bytes_->size() - position_);
    std::memcpy(buffer, bytes_->data() + position_, count);
    position_ += count;
    return count;
  }

  uint64_t length() override { return bytes_->size(); }
  const std::string* held_bytes() override { return bytes_.get(); }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t position_ = 0;
};

}  // namespace

struct KeptFiles::Table {
  std::unordered_map<std::string, KeptFile> files;
  size_t total = 0;
};

KeptFiles::KeptFiles(std::chrono::nanoseconds settle_time, std::optional<size_t> watch_after)
    : table_(std::make_unique<Table>()),
      watch_(watch_after ? std::make_unique<ChangeWatch>(*watch_after) : nullptr),
      settle_ns_(settle_time.count()) {
  if (watch_) keep_resolved_paths_under(watch_.get());
}

KeptFiles::~KeptFiles() { stop_keeping_resolved_paths(watch_.get()); }

void KeptFiles::forget(const std::string& host_path) {
  forget_resolutions_near(host_path);
  auto kept = table_->files.find(host_path);
  if (kept == table_->files.end()) return;
  table_->total -= kept->second.bytes->size();
  table_->files.erase(kept);
}

std::unique_ptr<InputFile> KeptFiles::open(const std::string& spelled_path) {
  // A path spelled otherwise on the disk is kept under the spelling found.
  std::optional<std::string> found = kept_resolution(spelled_path);
  const std::string& host_path = found ? *found : spelled_path;
  auto kept = table_->files.find(host_path);
  // Taken before the state: an event after it means another look.
  const uint64_t generation = watch_ ? watch_->generation() : ChangeWatch::kNever;
  if (kept != table_->files.end() && kept->second.checked == generation &&
      generation != ChangeWatch::kNever) {
    return std::make_unique<KeptInputFile>(kept->second.bytes);
  }
  struct stat status;
  ++state_checks_;
  if (::stat(host_path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<uint64_t>(status.st_size) > kLargestKeptFile) {
    return nullptr;
  }
  FileState state(status);
  const bool covered = watch_ && watch_->covers(host_path, status.st_dev, status.st_ino);
  const uint64_t checked = covered ? generation : ChangeWatch::kNever;
  if (kept != table_->files.end() && kept->second.state == state) {
    kept->second.checked = checked;
    return std::make_unique<KeptInputFile>(kept->second.bytes);
  }

  // The bytes are read after the state was taken: a change in between gives
  // the file a newer state, so bytes kept under the older one are never
  // served for it.
  auto file = open_input_file(host_path, Existing::kOnly);
  if (!file) return nullptr;
  ++readings_;
  auto bytes = read_whole(*file, kLargestKeptFile);
  if (!bytes) return nullptr;  // it grew meanwhile: read the ordinary way
  auto shared = std::make_shared<const std::string>(std::move(*bytes));

  if (kept != table_->files.end()) {
    table_->total -= kept->second.bytes->size();
    table_->files.erase(kept);
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  bool settled = nanoseconds(now) - std::max(state.modified, state.changed) > settle_ns_;
  if (settled) {
    if (table_->total + shared->size() > kKeptFilesTotal) {
      table_->files.clear();
      table_->total = 0;
    }
    table_->files.emplace(host_path, KeptFile{state, shared, checked});
    table_->total += shared->size();
  }
  return std::make_unique<KeptInputFile>(std::move(shared));
}

}  // namespace vandrel::platform
