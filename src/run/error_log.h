#pragma once
// What the run does when it must stop: the abort of the run-wide handler,
// with its record in ERROR.LOG (current folder), and the setup error.

#include <string>

#include "platform/env.h"
#include "setup/run_values.h"

namespace vandrel {

/// The message the run-wide handler shows for an error number.
std::string error_message_for(int number);

/// The abort: the bell, the five-line record appended to ERROR.LOG, the
/// abort message on the console and the cursor put back. Every error on the
/// way is passed over, so the abort always comes to its end.
void abort_run(Run& run, int number);

/// The setup error: the bell and the message that the setup file cannot be
/// found. The cursor is not put back and nothing is logged.
void report_setup_error(platform::Env& env);

}  // namespace vandrel
