#include "platform/linux/host_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/linux/spelling_cache.h"

namespace vandrel::platform {
namespace {

// Where a path starts on the host: the folder of its drive, the root, or
// (empty) the current folder.
std::string host_start(const DosPath& parts, std::string_view path) {
  if (parts.drive != 0) {
    std::string variable = "VANDREL_DRIVE_";
    variable += parts.drive;
    const char* root = std::getenv(variable.c_str());
    if (root == nullptr || *root == '\0') throw Error(kPathNotFound, path);
    return root;
  }
  return parts.absolute ? "/" : "";
}

// Whether the host has no entry at `path`. Other failures (no access, a file
// where a folder should be) are left for the call that uses the path.
bool is_missing(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

std::string with_end_separator(std::string path, const DosPath& parts) {
  if (parts.ends_in_separator && !path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string join_host_path(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

namespace {

DosPath checked_parts(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) throw Error(kBadFileName, path);
  return split_dos_path(path);
}

std::string spelled_path(const DosPath& parts, const std::string& start) {
  std::string exact = start;
  for (std::string_view name : parts.components) exact = join_host_path(exact, name);
  return with_end_separator(std::move(exact), parts);
}

}  // namespace

std::string exact_host_path(std::string_view path) {
  DosPath parts = checked_parts(path);
  return spelled_path(parts, host_start(parts, path));
}

std::string host_path(std::string_view path) {
  DosPath parts = checked_parts(path);
  const std::string start = host_start(parts, path);

  std::string exact = spelled_path(parts, start);
  if (parts.components.empty() || !is_missing(exact)) return exact;

  // Some name is spelled otherwise on the host: walk the path name by name.
  std::string found = start;
  size_t i = 0;
  for (; i < parts.components.size(); ++i) {
    std::string_view name = parts.components[i];
    std::string candidate = join_host_path(found, name);
    if (name == "." || name == ".." || !is_missing(candidate)) {
      found = std::move(candidate);
      continue;
    }
    std::optional<std::string> spelling = cached_other_spelling(found, name);
    if (!spelling) break;
    found = join_host_path(found, *spelling);
  }
  // The rest does not exist in any spelling; it keeps the program's.
  for (; i < parts.components.size(); ++i) found = join_host_path(found, parts.components[i]);
  return with_end_separator(std::move(found), parts);
}

}  // namespace vandrel::platform
