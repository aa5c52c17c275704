/*
 * Scans path text for separators; both splitters step over a drive prefix first, so its colon
 * stays out of the names.
 */
#include "platform/dos_path.h"

namespace vandrel::platform {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the drive prefix `X:` at the start of `path` (0 or 2).
size_t drive_prefix_length(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':' && is_letter(path[0])) ? 2 : 0;
}

}  // namespace

DosPath split_dos_path(std::string_view path) {
  DosPath result;
  if (drive_prefix_length(path) != 0) {
    char letter = path[0];
    result.drive = (letter >= 'a') ? static_cast<char>(letter - 32) : letter;
    path.remove_prefix(2);
  }
  // Tested after the drive is removed, so `D:X` is not absolute and a bare `D:` sets neither flag.
  result.absolute = !path.empty() && is_path_separator(path.front());
  result.ends_in_separator = !path.empty() && is_path_separator(path.back());
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !is_path_separator(path[end])) ++end;
    if (end > start) result.components.push_back(path.substr(start, end - start));
    // May land one past the size, which ends the loop.
    start = end + 1;
  }
  return result;
}

FolderAndPattern split_folder_and_pattern(std::string_view path) {
  size_t cut = drive_prefix_length(path);
  // `i` is one past the character tested, so the separator stays with the folder; with none,
  // `D:X.ZIP` gives `D:` and `X.ZIP`.
  for (size_t i = path.size(); i > cut; --i) {
    if (is_path_separator(path[i - 1])) {
      cut = i;
      break;
    }
  }
  return FolderAndPattern{path.substr(0, cut), path.substr(cut)};
}

}  // namespace vandrel::platform
