#pragma once
// The configuration check (`vandrel --check`): reads VANDCONF.CFG and
// VANDPART.CFG in the current folder as a run would, looks at the folders
// they name, and lists what the sysop must fix before requests are answered
// as intended. It writes nothing. It stands in for the separate setup
// program that the setup error sends the sysop to.

#include <string>
#include <vector>

#include "platform/env.h"

namespace vandrel {

/// One line of the check's report.
struct CheckFinding {
  std::string text;
  /// A note tells of something the sysop may have meant; it fails nothing.
  bool note = false;
};

/// Every finding, one line each: the installation folder first, then
/// VANDCONF.CFG and VANDPART.CFG in file and line order, then the files a
/// run writes that this user may not (each with the command that mends it),
/// a VANDREL_ABORT_EXIT that names no status, the setting VANDREL_LOCK_WAIT,
/// then the callsign database; empty when there is none. Errors: what makes
/// start-up end with the setup error (which line, which rule), what the run
/// takes without a word but answers wrongly (a number line that is no number, a sender the
/// BBS drops, an area name the catalogue cuts), folders that are missing,
/// files, unreachable or not writable by the user running the check, and
/// settings lines that can never match or cannot name their hold file, a
/// reply or hold file that is a folder, a VANDREL_LOCK_WAIT that is no number
/// of seconds. Notes: an area without INDEX, no VANDREL.REP, no callsign
/// database, a reply or hold file that is a device or a pipe, sizes that
/// leave every file out of the listings or split the replies after nearly
/// every line.
/// Never raises a numbered error.
std::vector<CheckFinding> check_installation(platform::Env& env);

}  // namespace vandrel
