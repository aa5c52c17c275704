/*
 * Reads the exit status for an aborted run from the environment; the status and the message about
 * a bad value go through the same parser, so they agree on what is valid.
 */
#include "run/abort_status.h"

#include "platform/error.h"

namespace vandrel {

std::optional<int> abort_exit_setting(std::string_view value) {
  // Three digits reach 999 at most, so `status` cannot overflow; "007" gives 7, while "0" and
  // "256" fail the range test.
  if (value.empty() || value.size() > 3) return std::nullopt;
  int status = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    status = status * 10 + (c - '0');
  }
  if (status < 1 || status > 255) return std::nullopt;
  return status;
}

int abort_exit_status(platform::Env& env, int number) {
  if (number == kStoppedBySignal) return 0;
  return abort_exit_setting(env.get_env(kAbortExitVariable)).value_or(0);
}

std::string abort_exit_fault(platform::Env& env) {
  std::string value = env.get_env(kAbortExitVariable);
  if (value.empty() || abort_exit_setting(value)) return {};
  return std::string(kAbortExitVariable) + "=" + value +
         " is no exit status from 1 to 255, so an abort ends with status 0";
}

}  // namespace vandrel
