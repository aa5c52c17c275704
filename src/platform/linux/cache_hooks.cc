#include "platform/linux/cache_hooks.h"

#include <sys/stat.h>
#include <time.h>

#include "platform/error.h"
#include "platform/linux/files.h"
#include "platform/linux/folder_lengths.h"
#include "platform/linux/host_path.h"
#include "platform/linux/resolved_paths.h"

namespace vandrel::platform {
namespace {

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

LinuxCacheHooks::LinuxCacheHooks(std::optional<size_t> watch_after)
    : watch_(watch_after ? std::make_unique<InotifyWatch>(*watch_after) : nullptr) {
  if (watch_) keep_resolved_paths_under(watch_.get());
}

LinuxCacheHooks::~LinuxCacheHooks() { stop_keeping_resolved_paths(watch_.get()); }

std::string LinuxCacheHooks::kept_name(std::string_view path) { return known_host_path(path); }

// A kept name is the path's own spelling or one found before (resolved_paths.h),
// which stands while no such path is kept or forgotten and, where any is kept,
// while the watch hears of no change. The drive folders are taken to stay as
// they were when the run began.
uint64_t LinuxCacheHooks::kept_names_version() {
  const ResolutionsState state = resolutions_state();
  if (!(state == resolutions_)) {
    resolutions_ = state;
    ++names_version_;
  }
  return names_version_;
}

// The device, inode, size and the modification and change times: the change
// time moves with every write and cannot be set back.
std::optional<FileStamp> LinuxCacheHooks::file_stamp(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  FileStamp stamp;
  stamp.where = name;
  stamp.volume = static_cast<uint64_t>(status.st_dev);
  stamp.identity = static_cast<uint64_t>(status.st_ino);
  stamp.size = static_cast<uint64_t>(status.st_size);
  stamp.modified = nanoseconds(status.st_mtim);
  stamp.changed = nanoseconds(status.st_ctim);
  return stamp;
}

std::unique_ptr<InputFile> LinuxCacheHooks::open_stamped(const FileStamp& stamp) {
  return open_input_file(stamp.where, Existing::kOnly);
}

int64_t LinuxCacheHooks::file_clock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

std::optional<std::string> LinuxCacheHooks::host_folder(std::string_view folder) {
  std::string found;
  try {
    // As spelled when it is there so (one look), else in the case found.
    found = host_path(folder);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!found.empty() && found.back() != '/') found += '/';
  return found;
}

std::unique_ptr<EntryLengths> LinuxCacheHooks::entry_lengths(Env& host, std::string_view folder) {
  return std::make_unique<HostFolderLengths>(host, folder);
}

std::unique_ptr<CacheHooks> make_host_cache_hooks() { return std::make_unique<LinuxCacheHooks>(); }

}  // namespace vandrel::platform
