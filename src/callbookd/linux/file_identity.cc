/*
 * Identifies a file by the device and inode that `stat` reports, following symbolic links; any
 * failure of `stat` gives nothing.
 */
#include "callbookd/file_identity.h"

#include <sys/stat.h>

namespace vandrel::callbook {

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino)};
}

}  // namespace vandrel::callbook
