#include "platform/linux/host_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/error.h"
#include "platform/linux/resolved_paths.h"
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

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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

// The same path as spelled_path(split_dos_path(path)), built in one string
// without taking the path apart: every open starts here.
std::string exact_host_path(std::string_view path) {
  std::string exact;
  exact_host_path_into(path, exact);
  return exact;
}

void exact_host_path_into(std::string_view path, std::string& exact) {
  if (path.find('\0') != std::string_view::npos) throw Error(kBadFileName, path);
  // Most paths are host paths already (the setup's folders, names in the
  // current folder): no drive, only `/`, no empty name. They stand as given.
  bool has_drive = path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0]);
  if (!has_drive && path.find('\\') == std::string_view::npos &&
      path.find("//") == std::string_view::npos) {
    exact.assign(path);
    return;
  }
  std::string_view rest = path;
  DosPath head;  // only the drive and the start matter here
  if (has_drive) {
    head.drive = dos_upper(rest[0]);
    rest.remove_prefix(2);
  }
  head.absolute = !rest.empty() && is_path_separator(rest.front());
  exact = host_start(head, path);
  exact.reserve(exact.size() + rest.size() + 1);
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = start;
    while (end < rest.size() && !is_path_separator(rest[end])) ++end;
    if (end > start) {
      if (!exact.empty() && exact.back() != '/') exact += '/';
      exact.append(rest.substr(start, end - start));
    }
    start = end + 1;
  }
  if (!rest.empty() && is_path_separator(rest.back()) && !exact.empty() && exact.back() != '/') {
    exact += '/';
  }
}

std::optional<std::string> regular_file_in_other_case(const std::string& host_path) {
  struct stat status;
  if (::stat(host_path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return std::nullopt;
  size_t slash = host_path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : host_path.substr(0, slash == 0 ? 1 : slash);
  std::string_view name = std::string_view(host_path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.empty()) return std::nullopt;
  for (const std::string& spelling : cached_spellings(folder, name)) {
    if (spelling == name) continue;
    std::string candidate = join_host_path(folder, spelling);
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return candidate;
  }
  return std::nullopt;
}

namespace {

// The key under which a path found is kept: without a `/` at its end.
std::string resolution_key(std::string_view spelled) {
  while (spelled.size() > 1 && spelled.back() == '/') spelled.remove_suffix(1);
  return std::string(spelled);
}

}  // namespace

std::string known_host_path(std::string_view path) {
  std::string exact = exact_host_path(path);
  // Where every path exists as spelled, nothing was found otherwise: no key
  // to build.
  if (kept_resolution_count() == 0) return exact;
  std::optional<std::string> found = kept_resolution(resolution_key(exact));
  if (!found) return exact;
  if (!exact.empty() && exact.back() == '/' && found->back() != '/') *found += '/';
  return *found;
}

std::string host_path(std::string_view path) {
  DosPath parts = checked_parts(path);
  const std::string start = host_start(parts, path);

  std::string exact = spelled_path(parts, start);
  if (parts.components.empty()) return exact;
  const std::string key = resolution_key(exact);
  if (std::optional<std::string> found = kept_resolution(key)) return with_end_separator(std::move(*found), parts);
  // Taken before the first look: an event after it means another search.
  const uint64_t generation = resolution_generation();
  if (!is_missing(exact)) return exact;

  // Some name is spelled otherwise on the host. Every folder above an entry
  // that exists is there too, so the names as spelled hold up to the first
  // missing one: look for it from the end, where it mostly is (one look for
  // a file or a folder of its own spelled otherwise, however deep the path).
  size_t i = parts.components.size() - 1;
  std::string found;
  for (;;) {
    found = start;
    for (size_t j = 0; j < i; ++j) found = join_host_path(found, parts.components[j]);
    if (i == 0 || !is_missing(found)) break;
    --i;
  }
  // From there on, name by name. The folders looked in from here down are
  // those whose names the spelling found depends on.
  std::vector<std::string> name_folders;
  for (; i < parts.components.size(); ++i) {
    std::string_view name = parts.components[i];
    name_folders.push_back(found);
    std::string candidate = join_host_path(found, name);
    if (name == "." || name == ".." || !is_missing(candidate)) {
      found = std::move(candidate);
      continue;
    }
    std::optional<std::string> spelling = cached_other_spelling(found, name);
    if (!spelling) break;
    found = join_host_path(found, *spelling);
  }
  if (i == parts.components.size()) {
    keep_resolution(key, found, name_folders, generation);
  } else {
    // The rest does not exist in any spelling; it keeps the program's.
    for (; i < parts.components.size(); ++i) found = join_host_path(found, parts.components[i]);
  }
  return with_end_separator(std::move(found), parts);
}

}  // namespace vandrel::platform
