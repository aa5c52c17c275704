#pragma once
// The configuration check (`vandrel --check`): reads VANDCONF.CFG and
// VANDPART.CFG in the current folder as a run would and lists what the
// sysop must fix before requests are answered as intended. It writes
// nothing. It stands in for the separate setup program that the setup
// error sends the sysop to.

#include <string>
#include <vector>

#include "platform/env.h"

namespace vandrel {

/// Every fault of the installation, one line each, in file and line order
/// of VANDCONF.CFG and then VANDPART.CFG; empty when there is none. Faults:
/// what makes start-up end with the setup error (which line, which rule),
/// a home folder or area folder that is missing, does not end in a
/// separator or lies on a drive with no VANDREL_DRIVE_X, an area name that
/// is empty or already taken (without regard to case), and settings lines
/// that can never match. Never raises a numbered error.
std::vector<std::string> check_installation(platform::Env& env);

}  // namespace vandrel
