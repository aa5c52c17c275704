#pragma once
// The check of the per-destination settings file VANDPART.CFG for the
// configuration check: the scan stops at the first matching line, so a line
// that matches every message hides every line below it, and a line whose
// replies are held must give a part size that names a hold file.

#include <string>
#include <vector>

#include "platform/env.h"
#include "base/numbers.h"

namespace vandrel {

/// One line per fault of VANDPART.CFG in the current folder: a folder of
/// that name, a byte-order mark before the first key, a key that holds a
/// tab, every settings line below the first line with the empty key (it can
/// never match), a HOLD line whose part size (`default_part_size` when it
/// gives none) cannot name a hold file, or a file that exists but cannot be
/// read. Empty when the file is missing, since every message then gets the
/// defaults, as intended. Never raises a numbered error.
std::vector<std::string> check_part_file(platform::Env& env, numbers::Number default_part_size);

}  // namespace vandrel
