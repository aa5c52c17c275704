/*
 * Answers from the table while the host's names version stands still, and goes back to the host
 * for a new path or a moved version.
 */
#include "platform/kept_names.h"

#include "platform/kept_files.h"

namespace vandrel::platform {

void KeptNames::fill(KeptName& entry, std::string_view path, uint64_t version) {
  ++findings_;
  // If this raises, a kept entry still has its old name and version, so the next find tries again.
  entry.name = hooks_.kept_name(path);
  entry.key = folded_name(entry.name);
  entry.names_version = version;
  entry.file = nullptr;
  entry.files_version = ChangeWatch::kNever;
  entry.folder_kept = true;
  entry.lengths_version = ChangeWatch::kNever;
}

KeptName& KeptNames::find(std::string_view path) {
  const uint64_t version = hooks_.kept_names_version();
  if (version == ChangeWatch::kNever) {
    fill(fresh_, path, version);
    return fresh_;
  }
  auto found = names_.find(path);
  if (found != names_.end()) {
    if (found->second.names_version != version) fill(found->second, path, version);
    return found->second;
  }
  // Found before it is taken in: a path no open takes raises and leaves no
  // name behind.
  KeptName entry;
  fill(entry, path, version);
  // Cleared before the insertion, so the reference returned stays valid: the 4097th path leaves a
  // table of one.
  if (names_.size() >= kKeptNamesMost) names_.clear();
  return names_.emplace(std::string(path), std::move(entry)).first->second;
}

}  // namespace vandrel::platform
