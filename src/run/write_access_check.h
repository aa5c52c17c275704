#pragma once
// The part of `vandrel --check` that asks whether the user running it may
// write what every run writes: the installation folder, the reply and hold
// files, ERROR.LOG and the run lock there, and the logs and the rotating
// trailer in the home folder. A file that a run as root left behind stops
// every later run of the installation's user with error 70; the check names
// each such file or folder with the command that hands it back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel {

/// " (as root: COMMAND)": the command, for root to type in the installation
/// folder, that lets the user running the check write `path` (the empty
/// path is that folder): `chown USER: PATH` when another user owns it,
/// `chmod u+w PATH` (u+r for kRead) when this user does; " (mend it:
/// attrib -r PATH)" on a host without owners (Windows).
std::string write_mend_command(platform::Env& env, std::string_view path,
                               platform::FileAccess access = platform::FileAccess::kWrite);

/// One line for each existing file of the installation that a run writes
/// and this user may not, in the order the run meets them: every *.OUT of
/// the current folder, ERROR.LOG, VANDREL.LCK (which needs only to be
/// readable), then INPUT.TXT, VANDACT.LOG and ROTATE.TRL in the home folder `home` (a path ending in a separator,
/// or empty for the current folder; none when the setup file names none).
std::vector<std::string> check_written_files(platform::Env& env,
                                             std::optional<std::string_view> home);

}  // namespace vandrel
