#include "platform/linux/request_handover.h"

// A BBS appends to the request file at any moment: it opens it for
// appending (creating it when missing), writes and closes it, with or
// without a lock, in one write or in several, and may stall between its
// open and its write. Deleting the file by name would lose what such a
// writer wrote after the run's last look, and what a writer that opened it
// before writes after the deletion. So at its end the run renames the file
// to a hidden name beside it (from then on writers make a new request file),
// answers what was added to it meanwhile, and deletes it only once the
// system says that no process holds it open for writing. A file that some
// writer still holds keeps its hidden name; the next run finds it (see
// `handover_files_of`), answers it from where the run journal says this run
// stopped, and deletes it once its writers are gone. No time decides what
// is lost.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_names.h"
#include "platform/error.h"
#include "platform/linux/os_error.h"

namespace vandrel::platform {
namespace {

constexpr std::string_view kSuffix = ".ending";

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives `from` the name `to` unless an entry of that name exists (then
// false, with nothing changed).
bool rename_if_free(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) throw errno_error(errno, to);
  // A file system without the flag: a link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw errno_error(errno, to);
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string handover_path(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  return host_path.substr(0, name) + "." + host_path.substr(name) + std::string(kSuffix);
}

std::string park_request_file(const std::string& host_path) {
  std::string parked = handover_path(host_path);
  for (int taken = 1; !rename_if_free(host_path, parked); ++taken) {
    if (taken == 1000) throw errno_error(EEXIST, parked);
    parked = handover_path(host_path) + std::to_string(taken);
  }
  return parked;
}

bool no_writer_holds(int fd) {
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    // EAGAIN: a writer has it open. A run that may not ask (neither the
    // file's owner nor root, nor given CAP_LEASE; a file system without
    // leases) cannot know, and goes by its last look, as it would on a
    // host that parks nothing.
    return errno == EACCES || errno == EPERM || errno == EINVAL || errno == ENOSYS;
  }
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  return true;
}

std::vector<std::string> handover_files_of(const std::string& host_path) {
  std::vector<std::string> found;
  std::string folder = folder_of(host_path);
  std::string prefix = "." + dos_upper(name_of(host_path)) + dos_upper(kSuffix);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() < prefix.size() || dos_upper(name.substr(0, prefix.size())) != prefix) continue;
    std::string rest = name.substr(prefix.size());
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    found.push_back(host_path.rfind('/') == std::string::npos ? name : folder + "/" + name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace vandrel::platform
