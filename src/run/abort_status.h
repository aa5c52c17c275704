#pragma once
// The exit status of an aborted run. It is 0, as for every normal end, so
// that a BBS or a wrapper that treats any other status as a failure of its
// own goes on; a service manager or cron is told of the abort only when the
// sysop asks for it with VANDREL_ABORT_EXIT (a number from 1 to 255).

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel {

/// The environment variable that names the exit status of an abort.
inline constexpr std::string_view kAbortExitVariable = "VANDREL_ABORT_EXIT";

/// The status that `value` of VANDREL_ABORT_EXIT asks for: a whole number
/// from 1 to 255 in decimal digits; nothing for anything else (the empty
/// text of an unset variable included).
std::optional<int> abort_exit_setting(std::string_view value);

/// The exit status of a run that ended with the abort of error `number`:
/// the one VANDREL_ABORT_EXIT names, or 0 when it names none. An abort by a
/// stop signal (systemctl stop, a shutdown) ends with 0 all the same: the
/// stop was asked for, and the next run takes up the request file.
int abort_exit_status(platform::Env& env, int number);

/// The line of `vandrel --check` for a VANDREL_ABORT_EXIT that is set but
/// names no status; empty text when it is unset or valid.
std::string abort_exit_fault(platform::Env& env);

}  // namespace vandrel
