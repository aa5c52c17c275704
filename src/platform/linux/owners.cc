/*
 * Answers who owns a host file and whether the effective user may use it: a program path becomes a
 * host path, the kernel is asked about that, and user numbers become login names.
 */
#include "platform/linux/owners.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/linux/host_path.h"

namespace vandrel::platform {
namespace {

// The host path of an existing `path`, "." for the current folder.
std::optional<std::string> found_host_path(std::string_view path) {
  try {
    std::string host = host_path(path);
    return host.empty() ? "." : host;
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::string name_of_user(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no limit, hence the 4096.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096);
  struct passwd entry;
  struct passwd* found = nullptr;
  // An unknown uid also returns 0, but leaves `found` null. `pw_name` points into `buffer`, so it
  // is copied out on return.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

bool host_file_allows(std::string_view path, FileAccess access) {
  std::optional<std::string> host = found_host_path(path);
  if (!host) return true;
  struct stat status;
  // Without this look, faccessat would fail on a missing file and report it as forbidden.
  if (::stat(host->c_str(), &status) != 0) return true;
  int mode = access == FileAccess::kWrite ? W_OK : R_OK;
  // AT_EACCESS tests the effective ids; the default is the real ones.
  return ::faccessat(AT_FDCWD, host->c_str(), mode, AT_EACCESS) == 0;
}

std::string host_owner_name(std::string_view path) {
  std::optional<std::string> host = found_host_path(path);
  struct stat status;
  if (!host || ::stat(host->c_str(), &status) != 0) return {};
  return name_of_user(status.st_uid);
}

std::string host_user_name() { return name_of_user(::geteuid()); }

bool host_runs_as_root() { return ::geteuid() == 0; }

}  // namespace vandrel::platform
