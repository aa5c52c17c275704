#include "platform/linux/kept_lengths.h"

#include <sys/stat.h>

#include "platform/error.h"
#include "platform/linux/folder_lengths.h"
#include "platform/linux/host_path.h"

namespace vandrel::platform {

class KeptFolderLengths final : public FolderLengths {
 public:
  KeptFolderLengths(KeptLengths& kept, Env& env, std::string_view folder)
      : kept_(kept), env_(env), folder_(folder) {}

  uint64_t file_length(std::string_view name) override {
    if (!started_) start();
    // Only a watched folder's lengths are kept: elsewhere each is looked up
    // as before, with no look more.
    if (!covered_ || !is_entry_name(name) || table_->large) return looked_up(name);
    // The count is taken before the length is looked at: an event after it
    // means another look.
    const uint64_t generation = kept_.watch_->generation();
    auto found = table_->files.find(std::string(name));
    if (found != table_->files.end() && found->second.checked == generation) {
      return found->second.bytes;
    }
    uint64_t bytes = looked_up(name);
    // Kept only for a plain file of this folder (in any spelling): a link's
    // target is not watched.
    struct stat status;
    const std::string& found_path = lengths_->last_host_path();
    bool plain = !found_path.empty() && found_path.compare(0, host_folder_.size(), host_folder_) == 0 &&
                 ::lstat(found_path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                 static_cast<uint64_t>(status.st_size) == bytes;
    if (!plain) {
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
    }
    found->second.bytes = bytes;
    found->second.checked = generation;
    return bytes;
  }

 private:
  void start() {
    started_ = true;
    if (kept_.watch_ == nullptr) return;
    try {
      // As spelled when it is there so (one look), else in the case found.
      host_folder_ = host_path(folder_);
    } catch (const Error&) {
      return;  // each length raises the error itself
    }
    if (!host_folder_.empty() && host_folder_.back() != '/') host_folder_ += '/';
    auto& table = kept_.folders_[host_folder_];
    if (!table) table = std::make_shared<KeptLengths::Folder>();
    table_ = table;
    if (!table_->large) covered_ = kept_.watch_->covers_folder(host_folder_);
  }

  uint64_t looked_up(std::string_view name) {
    ++kept_.lookups_;
    if (kept_.watch_ != nullptr) kept_.watch_->note_look();
    if (!lengths_) lengths_ = std::make_unique<HostFolderLengths>(env_, folder_);
    return lengths_->file_length(name);
  }

  KeptLengths& kept_;
  Env& env_;
  std::string folder_;
  std::string host_folder_;
  std::unique_ptr<HostFolderLengths> lengths_;
  std::shared_ptr<KeptLengths::Folder> table_;
  bool started_ = false;
  bool covered_ = false;
};

void KeptLengths::forget_folder_of(const std::string& host_path) {
  if (folders_.empty()) return;
  size_t slash = host_path.rfind('/');
  auto found = folders_.find(slash == std::string::npos ? std::string() : host_path.substr(0, slash + 1));
  if (found == folders_.end()) return;
  total_ -= found->second->files.size();
  // The table is emptied but not removed, so readers already open on it look again too.
  found->second->files.clear();
}

std::unique_ptr<FolderLengths> KeptLengths::open(Env& env, std::string_view folder) {
  return std::make_unique<KeptFolderLengths>(*this, env, folder);
}

}  // namespace vandrel::platform
