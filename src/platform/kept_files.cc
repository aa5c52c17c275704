#include "platform/kept_files.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/dos_names.h"
#include "platform/whole_file.h"

namespace vandrel::platform {

struct KeptFileSlot {
  FileStamp stamp;
  std::shared_ptr<const std::string> bytes;
  // The count of change events when the stamp was last found unchanged,
  // while the file was watched; ChangeWatch::kNever otherwise.
  uint64_t checked = ChangeWatch::kNever;
  // The count when the host last found the file by its name.
  uint64_t found = ChangeWatch::kNever;
};

namespace {

// Reads a kept file's bytes; the bytes stay while a reader has them, even
// when the table forgets the file meanwhile. A FIND opens dozens of them a
// reply, so their memory comes from a few places kept for them, each taken
// and given back by one atomic exchange: a reader may end on another thread
// than the one that opened it. When every place is taken, the heap serves.
class KeptInputFile final : public InputFile {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* memory, size_t size);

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

struct ReaderPlaces {
  static constexpr size_t kCount = 16;
  struct alignas(std::max_align_t) Place {
    unsigned char memory[sizeof(KeptInputFile)];
  };
  Place places[kCount];
  std::atomic<bool> taken[kCount] = {};

  bool holds(const void* memory) const {
    auto at = reinterpret_cast<uintptr_t>(memory);
    return at >= reinterpret_cast<uintptr_t>(places) && at < reinterpret_cast<uintptr_t>(places + kCount);
  }
};

// Static, not the table's: a reader may outlive the files it came from.
ReaderPlaces reader_places;

void* KeptInputFile::operator new(size_t size) {
  if (size == sizeof(KeptInputFile)) {
    for (size_t i = 0; i < ReaderPlaces::kCount; ++i) {
      if (!reader_places.taken[i].load(std::memory_order_relaxed) &&
          !reader_places.taken[i].exchange(true, std::memory_order_acquire))
        return reader_places.places[i].memory;
    }
  }
  return ::operator new(size);
}

// The heap's memory goes back unsized: a compiler without sized
// deallocation (clang's default) declares no sized global delete.
void KeptInputFile::operator delete(void* memory, size_t) {
  if (!reader_places.holds(memory)) return ::operator delete(memory);
  auto place = static_cast<ReaderPlaces::Place*>(memory) - reader_places.places;
  reader_places.taken[place].store(false, std::memory_order_release);
}

}  // namespace

std::string folded_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = dos_upper(c);
  return folded;
}

// Kept under the folded host name: two files whose names differ only in
// case (on a host that tells them apart) share a slot, each served only
// under its own name. The version moves with every file taken in or
// dropped, so that a name that found a slot (or none) may count on it while
// the version stays.
struct KeptFiles::Table {
  std::unordered_map<std::string, KeptFileSlot> files;
  size_t total = 0;
  uint64_t version = 0;

  void erase(std::unordered_map<std::string, KeptFileSlot>::iterator kept) {
    total -= kept->second.bytes->size();
    files.erase(kept);
    ++version;
  }
  void clear() {
    files.clear();
    total = 0;
    ++version;
  }
};

KeptFiles::KeptFiles(CacheHooks& hooks, std::chrono::nanoseconds settle_time)
    : hooks_(hooks), names_(hooks), table_(std::make_unique<Table>()), settle_ns_(settle_time.count()) {}

KeptFiles::~KeptFiles() = default;

KeptFileSlot* KeptFiles::slot_of(KeptName& name) {
  if (name.files_version == table_->version) return name.file;
  auto kept = table_->files.find(name.key);
  name.file = kept != table_->files.end() ? &kept->second : nullptr;
  name.files_version = table_->version;
  return name.file;
}

void KeptFiles::forget(std::string_view path) {
  if (!empty()) forget(names_.find(path));
}

void KeptFiles::forget(KeptName& name) {
  if (empty() || (name.files_version == table_->version && name.file == nullptr)) return;
  // Under any spelling of the name: the slot may hold the file as another
  // spelling found it.
  auto kept = table_->files.find(name.key);
  if (kept != table_->files.end()) table_->erase(kept);
  name.file = nullptr;
  name.files_version = table_->version;
}

bool KeptFiles::empty() const { return table_->files.empty(); }

bool KeptFiles::unchanged_since(KeptName& name, uint64_t generation) {
  const KeptFileSlot* kept = slot_of(name);
  return kept != nullptr && kept->stamp.where == name.name && kept->checked == generation &&
         generation != ChangeWatch::kNever;
}

void KeptFiles::note_found(KeptName& name, uint64_t generation) {
  if (unchanged_since(name, generation)) name.file->found = generation;
}

bool KeptFiles::found_since(KeptName& name, uint64_t generation) {
  return unchanged_since(name, generation) && name.file->found == generation;
}

std::unique_ptr<InputFile> KeptFiles::open(std::string_view path) {
  ChangeWatch* watch = hooks_.watch();
  // A path spelled otherwise on the disk is kept under the spelling found.
  KeptName& name = names_.find(path);
  // Taken before the stamp: an event after it means another look.
  const uint64_t generation = watch ? watch->generation() : ChangeWatch::kNever;
  if (unchanged_since(name, generation)) return std::make_unique<KeptInputFile>(name.file->bytes);
  KeptFileSlot* kept = name.file;
  if (kept != nullptr && kept->stamp.where != name.name) kept = nullptr;
  ++state_checks_;
  std::optional<FileStamp> stamp = hooks_.file_stamp(name.name);
  if (!stamp || stamp->size > kLargestKeptFile) return nullptr;
  const bool covered = watch && watch->covers(*stamp);
  const uint64_t checked = covered ? generation : ChangeWatch::kNever;
  if (kept != nullptr && kept->stamp == *stamp) {
    kept->checked = checked;
    return std::make_unique<KeptInputFile>(kept->bytes);
  }

  // The bytes are read after the stamp was taken: a change in between gives
  // the file a newer stamp, so bytes kept under the older one are never
  // served for it.
  auto file = hooks_.open_stamped(*stamp);
  if (!file) return nullptr;
  ++readings_;
  auto bytes = read_whole(*file, kLargestKeptFile);
  if (!bytes) return nullptr;  // it grew meanwhile: read the ordinary way
  auto shared = std::make_shared<const std::string>(std::move(*bytes));

  auto old = table_->files.find(name.key);
  if (old != table_->files.end()) table_->erase(old);
  const bool settled = hooks_.file_clock() - std::max(stamp->modified, stamp->changed) > settle_ns_;
  if (settled) {
    if (table_->total + shared->size() > kKeptFilesTotal) table_->clear();
    table_->total += shared->size();
    table_->files.emplace(name.key, KeptFileSlot{std::move(*stamp), shared, checked});
    ++table_->version;
  }
  return std::make_unique<KeptInputFile>(std::move(shared));
}

}  // namespace vandrel::platform
