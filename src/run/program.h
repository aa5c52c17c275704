#pragma once
// The whole run, from start-up to one of its four ends: the closing
// sequence, the quiet end (no request file), the setup error and the abort;
// or, before any of them, the end of a wait for the run lock that lasted too
// long.

#include <functional>

#include "intake/request_reader.h"
#include "lookup/lookups_ahead.h"
#include "platform/env.h"

namespace vandrel {

/// What the lookups of the run met, read once at its end.
using LookupOutcomeRead = std::function<lookup::LookupOutcome()>;

/// Runs the program on `env` and returns the exit status: 0 for the four
/// normal ends, kLockWaitOverStatus (run/lock_wait.h) when the run lock was
/// not had in time.
/// An error that no handler catches leaves as an exception.
/// After a run that answered requests, a companion that fell silent during
/// it (`lookup_outcome`) gets its notice in ERROR.LOG and on the console.
int run_program(platform::Env& env, const NameLookup& lookup,
                const LookupOutcomeRead& lookup_outcome = {});

}  // namespace vandrel
