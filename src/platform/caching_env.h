#pragma once
// The caches above the host's Env: an Env that hands every call to the host
// and keeps what the program reads again and again while it stays
// unchanged: small files read whole (kept_files.h) and the lengths of the
// files of small folders that listings show (kept_lengths.h). What only the
// operating system can tell (a file's stamp, a change watch, a folder's
// lengths found at once) comes from the host's `CacheHooks`; the policy is
// the same on every host. `make_host_env` puts it over the host's Env.
//
// A file this process writes, replaces, deletes or parks is forgotten at
// once, with the lengths of its folder: the host may not have told of its
// own change yet when the program next reads it.

#include <memory>
#include <string_view>

#include "platform/cache_hooks.h"
#include "platform/env_wrapper.h"
#include "platform/kept_files.h"
#include "platform/kept_lengths.h"

namespace vandrel::platform {

class CachingEnv final : public EnvWrapper {
 public:
  CachingEnv(std::unique_ptr<Env> host, std::unique_ptr<CacheHooks> hooks);
  ~CachingEnv() override;

  std::unique_ptr<InputFile> open_read_whole(std::string_view path) override;
  std::unique_ptr<FolderLengths> folder_lengths(std::string_view folder) override;
  /// A file kept and watched that the host found before, while nothing has
  /// changed since, is there still: asked again only after an event.
  bool file_exists(std::string_view path) override;

  // Every call that writes a file forgets what was kept of it.
  std::unique_ptr<OutputFile> open_append(std::string_view path) override;
  std::unique_ptr<OutputFile> open_create(std::string_view path) override;
  std::unique_ptr<RawFile> open_raw(std::string_view path) override;
  std::unique_ptr<RawFile> open_mapped(std::string_view path, size_t size) override;
  std::unique_ptr<RawFile> open_existing_raw(std::string_view path) override;
  std::unique_ptr<RawFile> open_to_mend(std::string_view path) override;
  std::unique_ptr<SharedFile> open_shared(std::string_view path) override;
  void remove_file(std::string_view path) override;
  std::string park_request_file(std::string_view path, InputFile& file) override;
  void replace_file(std::string_view from, std::string_view to) override;

  /// The caches, for tests that count what they spared.
  KeptFiles& kept_files() { return kept_files_; }
  KeptLengths& kept_lengths() { return kept_lengths_; }

 private:
  template <class Result>
  Result forgetting(std::string_view path, Result result) {
    forget(path);
    return result;
  }
  void forget(std::string_view path);

  std::unique_ptr<CacheHooks> hooks_;
  KeptFiles kept_files_;
  KeptLengths kept_lengths_;
};

}  // namespace vandrel::platform
