#pragma once
// Paths as the program writes them, taken apart without any system call:
// an optional drive letter (`D:`), then folders and a name separated by `\`
// or `/`. The pieces are views into the path given, which must outlive them.

#include <string_view>
#include <vector>

namespace vandrel::platform {

/// Whether `c` separates folders in a path.
inline bool is_path_separator(char c) { return c == '\\' || c == '/'; }

/// A path taken apart.
struct DosPath {
  /// The drive letter in upper case, or 0 when the path names none.
  char drive = 0;
  /// Whether the path starts at the root (of the drive or of the host).
  bool absolute = false;
  /// The folder names and the final name, without empty ones (`A\\B` is A, B).
  std::vector<std::string_view> components;
  /// Whether the path ends in a separator (so it names a folder).
  bool ends_in_separator = false;
};

/// Takes `path` apart; `D:\FILES\DOCS\` gives drive D, absolute, FILES, DOCS.
DosPath split_dos_path(std::string_view path);

/// A path of the directory search: the folder and the pattern after it.
struct FolderAndPattern {
  /// Everything before the pattern (drive and separators included); empty
  /// for the current folder.
  std::string_view folder;
  /// The last component; empty when the path ends in a separator.
  std::string_view pattern;
};

/// Splits `path` after its last separator (or after its drive letter):
/// `D:\FILES\*.ZIP` gives `D:\FILES\` and `*.ZIP`.
FolderAndPattern split_folder_and_pattern(std::string_view path);

}  // namespace vandrel::platform
