#pragma once
// The setup file VANDCONF.CFG: the installation's settings and the table of
// the sysop's file areas ("directories", also offered as databases). It is
// read once at start-up from the current folder; a separate setup program
// writes it, so its layout is fixed by line number.

#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "base/numbers.h"
#include "setup/setup_layout.h"

namespace vandrel {

/// One file area of the directory table.
struct DirectoryEntry {
  std::string name;  ///< what requests select it by (compared without case)
  std::string path;  ///< its folder, ending in a separator
  std::string desc;  ///< shown in the catalogue
};

/// The settings of the setup file.
struct Setup {
  std::string reply_from;                   ///< sender of every reply
  std::string bbs_call;                     ///< call sign of this BBS
  numbers::Number max_file_size = 500;      ///< file size limit, at least 500
  numbers::Number default_part_size = 100;  ///< reply part size, at least 100
  std::string vandhome_dir;                 ///< folder of the program's own files
  std::vector<DirectoryEntry> directories;  ///< at most `kMaxDirectories`
};

/// Loads the setup file. Raises a numbered error on any failure: a missing
/// file, too few lines, a directory line that cannot be cut, more than
/// `kMaxDirectories` entries.
Setup load_setup(platform::Env& env);

/// Sets the two sizes from the numbers on lines 9 and 10, each at least
/// its lower bound.
void apply_lower_bounds(Setup& setup, numbers::Number max_file_size,
                        numbers::Number default_part_size);

/// Cuts one directory line (`~ NAME ~ PATH ~ DESCRIPTION`) by positions.
/// Raises error 5 when the blank after the name or after the path is
/// missing, or fewer than two characters follow the blank after the path.
DirectoryEntry cut_directory_line(std::string_view line);

/// Why a directory line cannot be cut.
enum class DirectoryLineFault {
  kNone,
  kNoBlankAfterName,
  kNoBlankAfterPath,
  kShortAfterPath,  ///< fewer than two characters after the blank ending the path
};

/// Cuts `line` as `cut_directory_line` does, without raising: the fault, if
/// any, is returned and `entry` holds the fields cut before it.
DirectoryLineFault try_cut_directory_line(std::string_view line, DirectoryEntry& entry);

}  // namespace vandrel
