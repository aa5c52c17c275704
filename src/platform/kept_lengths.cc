#include "platform/kept_lengths.h"

#include <cstdint>
#include <cstring>

#include "platform/kept_files.h"

namespace vandrel::platform {
namespace {

// Whether one of the eight bytes of `word` is a `/`, a backslash or 00h:
// each byte compared at once, by the carry that a zero byte takes from its
// neighbour when one is taken from every byte.
bool breaks_a_name(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  auto zero_byte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  return (zero_byte(word) | zero_byte(word ^ (kOnes * '/')) | zero_byte(word ^ (kOnes * '\\'))) != 0;
}

}  // namespace

bool is_entry_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Eight bytes at a time, the last eight overlapping the words before; a
  // shorter name is padded with a byte that breaks nothing.
  const char* at = name.data();
  size_t left = name.size();
  uint64_t word;
  for (; left > 8; at += 8, left -= 8) {
    std::memcpy(&word, at, 8);
    if (breaks_a_name(word)) return false;
  }
  if (name.size() >= 8) {
    std::memcpy(&word, name.data() + name.size() - 8, 8);
  } else {
    word = 0x0101010101010101ull * 'A';
    std::memcpy(&word, at, left);
  }
  return !breaks_a_name(word);
}

class KeptFolderLengths final : public FolderLengths {
 public:
  KeptFolderLengths(KeptLengths& kept, Env& host, std::string_view folder)
      : kept_(kept),
        folder_(folder),
        watch_(kept.hooks_.watch()),
        // Made with this, before the search whose names the listing asks
        // for: a host may take their lengths from that search.
        lengths_(kept.hooks_.entry_lengths(host, folder)) {}

  uint64_t file_length(std::string_view name) override {
    if (!started_) start();
    // Only a watched folder's lengths are kept: elsewhere each is looked up
    // as before, with no look more.
    if (!covered_ || !is_entry_name(name) || table_->large) return looked_up(name);
    // The count is taken before the length is looked at: an event after it
    // means another look.
    const uint64_t generation = watch_->generation();
    auto found = table_->files.find(name);
    if (found != table_->files.end() && found->second.checked == generation) {
      return found->second.bytes;
    }
    uint64_t bytes = looked_up(name);
    // Kept only for a plain file of this folder (in any spelling): a link's
    // target is not watched.
    if (!lengths_->last_was_entry()) {
      if (found != table_->files.end()) {
        table_->files.erase(found);
        --kept_.total_;
      }
      return bytes;
    }
    if (found == table_->files.end()) {
      if (table_->files.size() >= kKeptLengthsPerFolder) {
        kept_.total_ -= table_->files.size();
        table_->files.clear();
        table_->large = true;
        return bytes;
      }
      if (kept_.total_ >= kKeptLengthsTotal) {
        for (auto& [path, folder] : kept_.folders_) folder->files.clear();
        kept_.total_ = 0;
      }
      found = table_->files.emplace(std::string(name), KeptLengths::Length{}).first;
      ++kept_.total_;
      ++kept_.version_;
    }
    found->second.bytes = bytes;
    found->second.checked = generation;
    return bytes;
  }

 private:
  void start() {
    started_ = true;
    if (watch_ == nullptr) return;
    // Taken before the folder is looked for: an event after it means
    // looking again.
    const uint64_t generation = watch_->generation();
    const uint64_t names_version = kept_.hooks_.kept_names_version();
    if (KeptLengths::Found* found = kept_.found_folder(folder_, generation, names_version)) {
      table_ = found->table;
      covered_ = true;
      return;
    }
    // As spelled when it is there so (one look), else in the case found; a
    // folder not found leaves each length to raise the error itself.
    std::optional<std::string> host_folder = kept_.hooks_.host_folder(folder_);
    if (!host_folder) return;
    auto& table = kept_.folders_[folded_name(*host_folder)];
    if (table && table->host_folder != *host_folder) {
      // Another folder of a name that differs only in case.
      kept_.total_ -= table->files.size();
      table->dropped = true;
      table.reset();
    }
    if (!table) {
      table = std::make_shared<KeptLengths::Folder>();
      table->host_folder = *host_folder;
      ++kept_.version_;
    }
    table_ = table;
    if (!table_->large) covered_ = watch_->covers_folder(*host_folder);
    if (covered_) kept_.note_found_folder(folder_, table_, generation, names_version);
  }

  uint64_t looked_up(std::string_view name) {
    ++kept_.lookups_;
    if (watch_ != nullptr) watch_->note_look();
    return lengths_->file_length(name);
  }

  KeptLengths& kept_;
  std::string folder_;
  ChangeWatch* watch_;
  std::unique_ptr<EntryLengths> lengths_;
  std::shared_ptr<KeptLengths::Folder> table_;
  bool started_ = false;
  bool covered_ = false;
};

void KeptLengths::forget_folder_of(std::string_view path) {
  if (empty()) return;
  KeptName name;
  name.key = folded_name(hooks_.kept_name(path));
  forget_folder_of(name);
}

void KeptLengths::forget_folder_of(KeptName& name) {
  if (empty() || (name.lengths_version == version_ && !name.folder_kept)) return;
  std::string_view key = name.key;
  size_t slash = key.find_last_of("/\\");
  auto found = folders_.find(slash == std::string_view::npos ? std::string_view() : key.substr(0, slash + 1));
  if (found != folders_.end()) {
    total_ -= found->second->files.size();
    found->second->files.clear();
  }
  name.folder_kept = false;
  name.lengths_version = version_;
}

KeptLengths::Found* KeptLengths::found_folder(std::string_view folder, uint64_t generation,
                                              uint64_t names_version) {
  if (generation == ChangeWatch::kNever || names_version == ChangeWatch::kNever) return nullptr;
  auto found = found_.find(folder);
  if (found == found_.end() || found->second.checked != generation ||
      found->second.names_version != names_version || found->second.table->dropped ||
      found->second.table->large) {
    return nullptr;
  }
  return &found->second;
}

void KeptLengths::note_found_folder(std::string_view folder, const std::shared_ptr<Folder>& table,
                                    uint64_t generation, uint64_t names_version) {
  // Only a folder found in the spelling the caches know it by: one found
  // by a search that was not kept may be found otherwise at the next.
  std::string known = hooks_.kept_name(folder);
  if (!known.empty() && known.back() != '/' && known.back() != '\\') known += '/';
  if (known != table->host_folder) return;
  if (found_.size() >= kKeptNamesMost) found_.clear();
  found_.insert_or_assign(std::string(folder), Found{table, generation, names_version});
}

std::unique_ptr<FolderLengths> KeptLengths::open(Env& host, std::string_view folder) {
  return std::make_unique<KeptFolderLengths>(*this, host, folder);
}

}  // namespace vandrel::platform
