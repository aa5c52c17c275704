#include "platform/linux/resolved_paths.h"

#include <unordered_map>

#include "platform/kept_names.h"
#include "platform/linux/change_watch.h"

namespace vandrel::platform {
namespace {

// More than the areas, upload folders and their INDEX files of a large
// installation; past it every path kept is forgotten at once.
constexpr size_t kPathsKept = 4096;

struct Resolution {
  std::string found;
  std::vector<std::string> name_folders;
  uint64_t checked = ChangeWatch::kNever;
};

struct Kept {
  InotifyWatch* watch = nullptr;
  std::unordered_map<std::string, Resolution> paths;
  // How many kept paths depend on each folder's names.
  TextMap<size_t> folders;
  // Moves with every path kept or forgotten.
  uint64_t changes = 0;

  void clear() {
    paths.clear();
    folders.clear();
    ++changes;
  }
  void erase(std::unordered_map<std::string, Resolution>::iterator it) {
    ++changes;
    for (const std::string& folder : it->second.name_folders) {
      auto count = folders.find(folder);
      if (count != folders.end() && --count->second == 0) folders.erase(count);
    }
    paths.erase(it);
  }
};

Kept& kept() {
  // Left to the end of the process, which frees it faster than a destructor.
  static auto* paths = new Kept;
  return *paths;
}

std::string_view folder_of(std::string_view host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return host_path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void keep_resolved_paths_under(InotifyWatch* watch) {
  kept().clear();
  kept().watch = watch;
}

void stop_keeping_resolved_paths(InotifyWatch* watch) {
  if (kept().watch != watch) return;
  kept().clear();
  kept().watch = nullptr;
}

uint64_t resolution_generation() {
  return kept().watch == nullptr ? ChangeWatch::kNever : kept().watch->generation();
}

std::optional<std::string> kept_resolution(const std::string& spelled) {
  Kept& all = kept();
  if (all.paths.empty()) return std::nullopt;
  auto it = all.paths.find(spelled);
  if (it == all.paths.end()) return std::nullopt;
  if (it->second.checked == resolution_generation()) return it->second.found;
  all.erase(it);  // something changed: looked for afresh
  return std::nullopt;
}

void keep_resolution(const std::string& spelled, const std::string& found,
                     const std::vector<std::string>& name_folders, uint64_t generation) {
  Kept& all = kept();
  if (all.watch == nullptr || generation == ChangeWatch::kNever || name_folders.empty()) return;
  bool covered = true;
  // Every folder is asked, so that all of them are watched from now on.
  for (const std::string& folder : name_folders) covered &= all.watch->covers_names(folder);
  if (!covered) return;
  auto old = all.paths.find(spelled);
  if (old != all.paths.end()) all.erase(old);
  if (all.paths.size() >= kPathsKept) all.clear();
  all.paths.emplace(spelled, Resolution{found, name_folders, generation});
  ++all.changes;
  for (const std::string& folder : name_folders) ++all.folders[folder];
}

void forget_resolutions_near(const std::string& host_path) {
  Kept& all = kept();
  if (all.folders.empty()) return;
  const std::string_view folder = folder_of(host_path);
  if (all.folders.find(folder) == all.folders.end()) return;
  for (auto it = all.paths.begin(); it != all.paths.end();) {
    bool near = false;
    for (const std::string& name_folder : it->second.name_folders) near |= name_folder == folder;
    if (near) {
      all.erase(it++);
    } else {
      ++it;
    }
  }
}

size_t kept_resolution_count() { return kept().paths.size(); }

ResolutionsState resolutions_state() {
  const Kept& all = kept();
  if (all.paths.empty() || all.watch == nullptr) return {all.changes, 0};
  return {all.changes, all.watch->generation()};
}

}  // namespace vandrel::platform
