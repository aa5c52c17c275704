#pragma once
// A run started as root in an installation that belongs to another user
// (the package's vandrel, a BBS's own user) would leave reply, hold, log and
// lock files that only root may write, and every later run of the owner
// would abort on them. Such a run refuses before it touches anything and
// names the command that runs the program as the owner.

#include <optional>

#include "platform/env.h"

namespace vandrel {

/// The exit status of the refusal.
inline constexpr int kRefusedAsRoot = 77;

/// When the program runs as the superuser in a current folder owned by
/// another user: writes one line to standard error naming the command to use
/// (`runuser -u OWNER -- vandrel TAIL`) and returns kRefusedAsRoot. Nothing
/// otherwise, and nothing on a host where the superuser is held to the
/// files' access rights like anyone (Windows).
std::optional<int> refuse_run_as_root(platform::Env& env);

}  // namespace vandrel
