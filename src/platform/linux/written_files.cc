#include "platform/linux/written_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/errno_error.h"

namespace vandrel::platform {
namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Forces `path` to stable storage. A file deleted since it was written has
// nothing left to force; its folder is forced by the caller.
void sync_path(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw errno_error(errno, path);
  }
  // Special files (a pipe, /dev/null) cannot be forced and need not be.
  int err = (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ? errno : 0;
  ::close(fd);
  if (err != 0) throw errno_error(err, path);
}

}  // namespace

void WrittenFiles::remember(const std::string& host_path) { paths_.insert(host_path); }

void WrittenFiles::sync_all() const {
  std::set<std::string> folders;
  for (const std::string& path : paths_) {
    sync_path(path, 0);
    folders.insert(folder_of(path));
  }
  for (const std::string& folder : folders) sync_path(folder, O_DIRECTORY);
}

}  // namespace vandrel::platform
