#pragma once
// The check of the per-destination settings file VANDPART.CFG for the
// configuration check: the scan stops at the first matching line, so a line
// that matches every message hides every line below it.

#include <string>
#include <vector>

#include "platform/env.h"

namespace vandrel {

/// One line per fault of VANDPART.CFG in the current folder: every settings
/// line below the first line with the empty key (it can never match), or a
/// file that exists but cannot be read. Empty when the file is missing,
/// since every message then gets the defaults, as intended. Never raises a
/// numbered error.
std::vector<std::string> check_part_file(platform::Env& env);

}  // namespace vandrel
