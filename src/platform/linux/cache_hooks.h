#pragma once
// The hooks of a Linux host for the caches above the Env
// (platform/cache_hooks.h): a file's stamp from one stat, the inotify watch
// (change_watch.h), and a folder's lengths looked up relative to the folder
// once found (folder_lengths.h). The paths found in another spelling
// (resolved_paths.h) are kept under the same watch while these hooks live.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cache_hooks.h"
#include "platform/linux/change_watch.h"
#include "platform/linux/resolved_paths.h"

namespace vandrel::platform {

class LinuxCacheHooks final : public CacheHooks {
 public:
  /// Files are watched for changes once `watch_after` looks at their stamps
  /// were made; with none, never, and every reading looks at the stamp.
  explicit LinuxCacheHooks(std::optional<size_t> watch_after = ChangeWatch::kLooksBeforeWatching);
  ~LinuxCacheHooks() override;
  LinuxCacheHooks(const LinuxCacheHooks&) = delete;
  LinuxCacheHooks& operator=(const LinuxCacheHooks&) = delete;

  std::string kept_name(std::string_view path) override;
  uint64_t kept_names_version() override;
  std::optional<FileStamp> file_stamp(const std::string& name) override;
  std::unique_ptr<InputFile> open_stamped(const FileStamp& stamp) override;
  int64_t file_clock() override;
  std::optional<std::string> host_folder(std::string_view folder) override;
  std::unique_ptr<EntryLengths> entry_lengths(Env& host, std::string_view folder) override;
  ChangeWatch* watch() override { return watch_.get(); }

 private:
  std::unique_ptr<InotifyWatch> watch_;
  // What the paths found in another spelling were when the names' version
  // was last taken.
  uint64_t names_version_ = 0;
  ResolutionsState resolutions_;
};

}  // namespace vandrel::platform
