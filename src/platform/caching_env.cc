#include "platform/caching_env.h"

#include <utility>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/error.h"

namespace vandrel::platform {

CachingEnv::CachingEnv(std::unique_ptr<Env> host, std::unique_ptr<CacheHooks> hooks)
    : EnvWrapper(std::move(host)), hooks_(std::move(hooks)), kept_files_(*hooks_), kept_lengths_(*hooks_) {}

// The caches go before the host they look through: the watch's thread ends
// with the hooks, after every table that counts on it.
CachingEnv::~CachingEnv() = default;

std::unique_ptr<InputFile> CachingEnv::open_read_whole(std::string_view path) {
  if (auto file = kept_files_.open(path)) return file;
  return target().open_read_whole(path);
}

std::unique_ptr<FolderLengths> CachingEnv::folder_lengths(std::string_view folder) {
  return kept_lengths_.open(target(), folder);
}

bool CachingEnv::file_exists(std::string_view path) {
  ChangeWatch* watch = hooks_->watch();
  // Taken before the host is asked: an event after it means asking again.
  const uint64_t generation = watch ? watch->generation() : ChangeWatch::kNever;
  if (generation == ChangeWatch::kNever || kept_files_.empty()) return target().file_exists(path);
  KeptName* name = nullptr;
  try {
    name = &kept_files_.names().find(path);
  } catch (const Error&) {
    return target().file_exists(path);  // a path no open takes
  }
  if (kept_files_.found_since(*name, generation)) return true;
  const bool exists = target().file_exists(path);
  // The regular file the host found by its name (not a pattern, which
  // another file may match) is the one kept unchanged: while the count
  // stands, so does the answer.
  if (exists && is_valid_dos_name(split_folder_and_pattern(path).pattern)) {
    kept_files_.note_found(*name, generation);
  }
  return exists;
}

void CachingEnv::forget(std::string_view path) {
  if (kept_files_.empty() && kept_lengths_.empty()) return;
  try {
    KeptName& name = kept_files_.names().find(path);
    kept_files_.forget(name);
    kept_lengths_.forget_folder_of(name);
  } catch (const Error&) {
    // a path no open takes: nothing of it was kept
  }
}

std::unique_ptr<OutputFile> CachingEnv::open_append(std::string_view path) {
  return forgetting(path, target().open_append(path));
}

std::unique_ptr<OutputFile> CachingEnv::open_create(std::string_view path) {
  return forgetting(path, target().open_create(path));
}

std::unique_ptr<RawFile> CachingEnv::open_raw(std::string_view path) {
  return forgetting(path, target().open_raw(path));
}

std::unique_ptr<RawFile> CachingEnv::open_mapped(std::string_view path, size_t size) {
  return forgetting(path, target().open_mapped(path, size));
}

std::unique_ptr<RawFile> CachingEnv::open_existing_raw(std::string_view path) {
  return forgetting(path, target().open_existing_raw(path));
}

std::unique_ptr<RawFile> CachingEnv::open_to_mend(std::string_view path) {
  // Forgotten first: a mend looks at the file's bytes as they are.
  forget(path);
  return target().open_to_mend(path);
}

std::unique_ptr<SharedFile> CachingEnv::open_shared(std::string_view path) {
  return forgetting(path, target().open_shared(path));
}

void CachingEnv::remove_file(std::string_view path) {
  target().remove_file(path);
  forget(path);
}

std::string CachingEnv::park_request_file(std::string_view path, InputFile& file) {
  return forgetting(path, target().park_request_file(path, file));
}

void CachingEnv::replace_file(std::string_view from, std::string_view to) {
  target().replace_file(from, to);
  forget(from);
  forget(to);
}

}  // namespace vandrel::platform
