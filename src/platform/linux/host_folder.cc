/*
 * Answers questions about program paths by asking the host afresh on each call, with no state kept
 * between calls. The queries first settle which host spelling of the path exists, then look at
 * what stands there, so a path that cannot be mapped ends as a plain "nothing", false or empty
 * list. Renaming takes the other way: it maps both paths directly and lets errors reach the
 * caller.
 */
#include "platform/linux/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/linux/host_path.h"
#include "platform/linux/os_error.h"

namespace vandrel::platform {

namespace {

// What stands at a host path.
PathKind kind_at(std::string host) {
  // "areas/docs/" must tell a file "areas/docs" from nothing there.
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (host.empty()) host = ".";
  struct stat status;
  // ENOTDIR counts as nothing too: a file stands where a folder above the entry should be. Any
  // other failure, such as EACCES, leaves open whether the entry exists.
  if (::stat(host.c_str(), &status) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathKind::kNothing : PathKind::kNoAccess;
  if (S_ISDIR(status.st_mode)) return PathKind::kFolder;
  if (S_ISREG(status.st_mode)) return PathKind::kFile;
  return PathKind::kOther;
}

// The host path under which `path` exists, as spelled first: a folder
// missing so may exist in another case. Empty text stands for ".".
std::optional<std::string> existing_host_path(std::string_view path) {
  try {
    std::string host = exact_host_path(path);
    // With only `areas` on the disk, `AREAS` gives kNothing here and `host_path` then finds
    // `areas`. If no spelling exists, the one given comes back and a later look fails on it.
    if (kind_at(host) == PathKind::kNothing) host = host_path(path);
    return host;
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

PathKind host_path_kind(std::string_view path) {
  std::optional<std::string> host = existing_host_path(path);
  if (!host) return PathKind::kNothing;
  return kind_at(*host);
}

bool host_folder_exists(std::string_view path) { return host_path_kind(path) == PathKind::kFolder; }

bool host_folder_allows(std::string_view path, FolderAccess access) {
  std::optional<std::string> host = existing_host_path(path);
  if (!host || kind_at(*host) != PathKind::kFolder) return false;
  if (host->empty()) *host = ".";
  // Either use needs search access to the folder as well.
  int mode = (access == FolderAccess::kWrite ? W_OK : R_OK) | X_OK;
  return ::faccessat(AT_FDCWD, host->c_str(), mode, AT_EACCESS) == 0;
}

std::vector<std::string> host_folder_file_names(std::string_view path) {
  std::vector<std::string> names;
  std::optional<std::string> host = existing_host_path(path);
  if (!host) return names;
  DIR* dir = ::opendir(host->empty() ? "." : host->c_str());
  if (dir == nullptr) return names;
  const int folder_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat status;
    // The entry's type saves a stat for plain files; links, and file systems that report no type,
    // need one that follows the link.
    if (entry->d_type == DT_REG ||
        ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
         ::fstatat(folder_fd, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode)))
      names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void replace_host_file(std::string_view from, std::string_view to) {
  std::string host_from = host_path(from);
  std::string host_to = host_path(to);
  // An existing target spelled in another case is the one replaced, since `host_path` has found
  // its spelling.
  if (::rename(host_from.c_str(), host_to.c_str()) != 0) throw errno_error(errno, host_to);
}

}  // namespace vandrel::platform
