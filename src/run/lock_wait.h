#pragma once
// How long a run waits for the run lock while another run holds it, before
// it gives up: the environment variable VANDREL_LOCK_WAIT, in seconds, five
// minutes when it is not set. A run stopped with SIGSTOP (Ctrl-Z) holds the
// lock until it is continued, and a run started by the BBS makes the BBS
// stand still while it waits; the bound lets both go on.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel {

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

}  // namespace vandrel
