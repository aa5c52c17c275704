#pragma once
// The program's own command words. A command tail that is exactly
// `--help`, `--version` or `--check` asks for the usage text, the version or
// the configuration check instead of a run, and one that begins with
// `--try ` (or is `--try`) for a reply preview; every other tail (`--help `
// with a trailing blank, `--HELP`, `/AREQ2`) names the request file as
// always.

#include <optional>
#include <string_view>

#include "platform/env.h"

namespace vandrel {

/// Does what the command word in the tail of `env` asks and returns the exit
/// status: 0 for `--help` and `--version`, which touch no file; for
/// `--check` 0 when the installation has no fault, 1 otherwise (it reads
/// the setup files and writes nothing); for `--try` as `try_request` says.
/// Nothing when the tail is no command word and a run should follow.
std::optional<int> run_command_word(platform::Env& env);

}  // namespace vandrel
