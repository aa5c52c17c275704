#pragma once
// Which file a path names now, so that a callbook replaced under its path
// (by a sysop's copy or an import's replace) is told from the one opened
// before. The host's halves are linux/file_identity.cc and
// win32/file_identity.cc.

#include <optional>
#include <string>

namespace vandrel::callbook {

struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file at `path`; nothing when there is none.
std::optional<FileIdentity> file_identity(const std::string& path);

}  // namespace vandrel::callbook
