#pragma once
// The run lock VANDREL.LCK and how long a run waits for it while another
// run holds it, before it gives up: the environment variable
// VANDREL_LOCK_WAIT, in seconds, five minutes when it is not set. A run
// stopped with SIGSTOP (Ctrl-Z) holds the lock until it is continued, and a
// run started by the BBS makes the BBS stand still while it waits; the
// bound lets both go on.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel {

/// The lock file of the installation, in the current folder: one run at a
/// time works there. It is a file of its own, not the folder, which the
/// wrappers lock while they run the program.
inline constexpr std::string_view kRunLockFile = "VANDREL.LCK";

/// The exit status of a run that gave up waiting for the run lock (another
/// run held it longer than VANDREL_LOCK_WAIT): EX_TEMPFAIL of sysexits.h,
/// as the wrappers use it for a busy installation.
inline constexpr int kLockWaitOverStatus = 75;

inline constexpr std::string_view kLockWaitVariable = "VANDREL_LOCK_WAIT";
inline constexpr std::chrono::milliseconds kDefaultLockWait = std::chrono::minutes(5);

/// The wait that a value of VANDREL_LOCK_WAIT sets: a number of seconds,
/// whole or with a decimal fraction (`300`, `0.5`; `0` tries once and does
/// not wait), up to a year. None for any other text.
std::optional<std::chrono::milliseconds> read_lock_wait(std::string_view value);

/// The wait of this run: the setting, or the default when it is not set or
/// is no number of seconds (`--check` reports that).
std::chrono::milliseconds lock_wait(platform::Env& env);

/// A wait in words for a message, in seconds: "300 s", "0.5 s".
std::string lock_wait_in_words(std::chrono::milliseconds wait);

/// Takes the run lock, waiting up to `lock_wait(env)` while another run
/// holds it. Null when the other held it all that time, after one line on
/// standard error that says so and that `kept` (such as "REQDIR.IN") stays
/// for the next run; the caller then ends with kLockWaitOverStatus. Raises
/// as `Env::lock_run` does.
std::unique_ptr<platform::RunLock> take_run_lock(platform::Env& env, std::string_view kept);

}  // namespace vandrel
