#pragma once
// The setup file read the way start-up reads it, but noting where and why
// start-up would fail instead of stopping at the first fault, so that the
// configuration check can name every line a sysop must fix. Start-up itself
// keeps `load_setup`, which stops at the first fault with the setup error.

#include <string>
#include <vector>

#include "platform/env.h"
#include "setup/setup_file.h"

namespace vandrel {

/// Where the settings stand in the setup file.
inline constexpr int kHomeFolderLine = 11;
inline constexpr int kAreaCountLine = 13;

/// One area of the setup file and the line it was cut from.
struct CheckedArea {
  DirectoryEntry entry;
  int line = 0;
};

/// A fault of the setup file: the line it concerns (0 for the whole file)
/// and the text the check shows, which names the file and the line.
struct SetupFault {
  int line = 0;
  std::string text;
};

/// What the check made of the setup file.
struct CheckedSetup {
  /// Whether lines 1 to 13 could be read, so that `setup` holds the settings.
  bool settings_read = false;
  /// The settings; its `directories` stay empty (see `areas`).
  Setup setup;
  /// The area lines that could be cut, in table order.
  std::vector<CheckedArea> areas;
  /// The faults in line order: every one of them makes start-up end with
  /// the setup error, except a line after the last area line, which the
  /// program never reads.
  std::vector<SetupFault> faults;
};

/// Reads VANDCONF.CFG from the current folder. Never raises a numbered
/// error: a file that cannot be read is a fault of its own.
CheckedSetup check_setup_file(platform::Env& env);

/// "VANDCONF.CFG line N: ", the start of every finding about that line.
std::string setup_line_prefix(int line);

}  // namespace vandrel
