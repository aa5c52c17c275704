#pragma once
// The check of the per-destination settings file VANDPART.CFG for the
// configuration check: the scan stops at the first matching line, so a line
// that matches every message hides every line below it, and a line whose
// replies are held must give a part size that names a hold file, which
// must be a plain file too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "run/setup_check.h"
#include "setup/setup_file.h"

namespace vandrel {

/// One finding per fault of VANDPART.CFG in the current folder, with its
/// line (0 for the whole file): a folder of that name, a byte-order mark
/// before the first key, a key that holds a tab, every settings line below
/// the first line with the empty key (it can never match), a HOLD line
/// whose part size (the setup's default when it gives none) cannot name a
/// hold file or names one that is no plain file, or a file that exists but
/// cannot be read. Notes: a part size below the least the setup file takes
/// (replies split after nearly every line), a file size factor that gives a
/// limit below the setup file's least (listings leave out nearly every
/// file). Empty when the file is missing, since every message then gets the
/// defaults, as intended. Never raises a numbered error.
std::vector<SetupFault> check_part_file(platform::Env& env, const Setup& setup);

/// What keeps the reply or hold file `name` (in the current folder) from
/// taking replies as a plain file does, in words that follow its name ("is
/// a folder, ..."); a note for a device or a pipe, which may be meant (a
/// pipe to the BBS's importer). Nothing when it is a plain file or missing.
std::optional<SetupFault> reply_file_fault(platform::Env& env, std::string_view name);

}  // namespace vandrel
