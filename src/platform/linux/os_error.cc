#include "platform/linux/os_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace vandrel::platform {
namespace {

// Whether the folder that `host_path` names its last entry in exists. A path
// ending in a separator names a folder itself, so its "file" cannot be missing.
bool folder_of_exists(std::string_view host_path) {
  if (host_path.empty() || host_path.back() == '/') return false;
  size_t slash = host_path.rfind('/');
  std::string folder = slash == std::string_view::npos  ? std::string(".")
                       : slash == 0                     ? std::string("/")
                                                        : std::string(host_path.substr(0, slash));
  struct stat status;
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int errno_error_number(int err, std::string_view host_path) {
  switch (err) {
    case ENOENT: return folder_of_exists(host_path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EIO: return kDeviceIoError;
    case ENAMETOOLONG:
    case EILSEQ: return kBadFileName;
    case ENOMEM: return kOutOfMemory;
    // A name taken already: a socket address in use, an entry made anew.
    case EADDRINUSE:
    case EEXIST: return kFileAlreadyExists;
    default: return kPathFileAccessError;
  }
}

Error errno_error(int err, std::string_view host_path) {
  return Error(errno_error_number(err, host_path), host_path);
}

}  // namespace vandrel::platform
