/*
 * Sorts errno values into the program's error numbers and throws, keeping the system's own wording
 * in the message.
 */
#include "callbookd/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"

namespace vandrel::callbook {

void raise_os_error(int errno_value, std::string_view what) {
  // Stays for an errno not listed below, such as EIO.
  int number = kPathFileAccessError;
  switch (errno_value) {
    case ENOENT: case ENOTDIR: number = kPathNotFound; break;
    case EACCES: case EPERM: case EROFS: number = kPermissionDenied; break;
    case ENAMETOOLONG: number = kBadFileName; break;
    case EMFILE: case ENFILE: number = kTooManyFiles; break;
    case ENOSPC: number = kDiskFull; break;
    case EADDRINUSE: case EEXIST: number = kFileAlreadyExists; break;
    default: break;
  }
  // `errno_value` is a copy, so building these strings cannot disturb it.
  throw Error(number, std::string(what) + ": " + std::strerror(errno_value));
}

}  // namespace vandrel::callbook
