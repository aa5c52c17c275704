#pragma once
// The spine of the run: every message of the request file is read, given
// its settings, dispatched on its first subject word and logged.

#include "reply/message_settings.h"
#include "intake/request_reader.h"
#include "setup/run_values.h"

namespace vandrel {

/// Answers every message of the request file. Returns when the file holds
/// no further message (the request file is closed then).
void run_loop(Run& run, const NameLookup& lookup);

/// Chooses the service for a message by its first subject word and has it
/// write the reply.
void dispatch(Run& run, const RequestMessage& request, const MessageSettings& settings);

}  // namespace vandrel
