#include "platform/linux/folder_lengths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/linux/os_error.h"
#include "platform/linux/host_path.h"
#include "platform/linux/spelling_cache.h"

namespace vandrel::platform {

HostFolderLengths::~HostFolderLengths() {
  if (fd_ >= 0) ::close(fd_);
}

// Whether `entry` is a regular file of the folder; its length then. Raises
// for a failure other than a missing entry.
bool HostFolderLengths::entry_length(const std::string& entry, uint64_t& length) {
  struct stat status;
  if (::fstatat(fd_, entry.c_str(), &status, 0) == 0) {
    if (!S_ISREG(status.st_mode)) return false;  // a folder or a pipe of this spelling
    length = static_cast<uint64_t>(status.st_size);
    found_path_.assign(host_folder_).append(entry);
    found_length_ = length;
    return true;
  }
  if (errno != ENOENT) throw errno_error(errno, host_folder_ + entry);
  return false;
}

uint64_t HostFolderLengths::file_length(std::string_view name) {
  path_.assign(folder_).append(name);
  found_path_.clear();
  // The folder is found and opened at the first length asked for: a
  // listing that finds nothing asks for none.
  if (!opened_) {
    opened_ = true;
    try {
      host_folder_ = host_path(folder_);
      if (!host_folder_.empty() && host_folder_.back() != '/') host_folder_ += '/';
      int fd;
      do {
        fd = ::open(host_folder_.empty() ? "." : host_folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      fd_ = fd;
    } catch (const Error&) {
      // each length then raises the error itself
    }
  }
  if (fd_ >= 0 && is_entry_name(name)) {
    entry_.assign(name);
    uint64_t length = 0;
    if (entry_length(entry_, length)) return length;
    // Another spelling: the directory search that gave the name has just
    // read the folder, so its names are at hand.
    for (const std::string& spelling : cached_spellings(host_folder_, name)) {
      if (spelling != name && entry_length(spelling, length)) return length;
    }
  }
  return env_.file_length(path_);
}

}  // namespace vandrel::platform

namespace vandrel::platform {

bool HostFolderLengths::last_was_entry() {
  struct stat status;
  return !found_path_.empty() && ::lstat(found_path_.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         static_cast<uint64_t>(status.st_size) == found_length_;
}

}  // namespace vandrel::platform
