// Windows gives a file no number through its C runtime (the inode is 0), and
// the drive of a path stays the drive it names: a file there is known only
// as there or not, so that a callbook replaced under its path is noticed by
// the reopen a sysop asks for (see `ServedCallbook::refresh`).
#include "callbookd/file_identity.h"

#include "platform/win32/windows_api.h"

namespace vandrel::callbook {

std::optional<FileIdentity> file_identity(const std::string& path) {
  if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return FileIdentity{};
}

}  // namespace vandrel::callbook
