#pragma once
// The setup file read the way start-up reads it, but noting where and why
// start-up would fail, or a run would answer wrongly, instead of stopping at
// the first fault, so that the configuration check can name every line a
// sysop must fix. Start-up itself keeps `load_setup`, which stops at the
// first fault with the setup error.

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"
#include "setup/setup_file.h"

namespace vandrel {

/// One area of the setup file and the line it was cut from.
struct CheckedArea {
  DirectoryEntry entry;
  int line = 0;
};

/// A finding about the setup file: the line it concerns (0 for the whole
/// file) and the text the check shows, which names the file and the line.
/// An error breaks start-up or the replies; a note tells of something the
/// sysop may have meant (an area without an index) and fails nothing.
struct SetupFault {
  int line = 0;
  std::string text;
  bool note = false;
};

/// What the check made of the setup file.
struct CheckedSetup {
  /// Whether lines 1 to 13 could be read, so that `setup` holds the settings.
  bool settings_read = false;
  /// The settings; its `directories` stay empty (see `areas`).
  Setup setup;
  /// The area lines that could be cut, in table order.
  std::vector<CheckedArea> areas;
  /// The findings in line order.
  std::vector<SetupFault> faults;
};

/// Reads VANDCONF.CFG from the current folder. Never raises a numbered
/// error: a file that cannot be read is a fault of its own.
CheckedSetup check_setup_file(platform::Env& env);

/// "error N: condition", how a finding names the failure behind it.
std::string error_reason(const Error& e);

/// "VANDCONF.CFG line N: ", the start of every finding about that line.
std::string setup_line_prefix(int line);

/// The start of a note, after the place it concerns.
inline constexpr std::string_view kNoteMark = "note: ";

/// `text` for a report: each tab shown as "<tab>", so that the sysop sees
/// where one stands (the console shows other control characters as ".").
std::string shown_text(std::string_view text);

/// " (a tab is no blank)" when `line` holds a tab, else empty: added to a
/// finding about a blank that is missing.
std::string_view tab_hint(std::string_view line);

}  // namespace vandrel
