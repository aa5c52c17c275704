#pragma once
// The whole run, from start-up to one of its four ends: the closing
// sequence, the quiet end (no request file), the setup error and the abort.

#include "intake/request_reader.h"
#include "platform/env.h"

namespace vandrel {

/// Runs the program on `env` and returns the exit status (0 for the four
/// normal ends). An error that no handler catches leaves as an exception.
int run_program(platform::Env& env, const NameLookup& lookup);

}  // namespace vandrel
