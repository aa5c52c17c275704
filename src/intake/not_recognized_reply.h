#pragma once
// The reply to a request that fits no service: one short message, never
// split, without the trailer files.

#include "reply/message_settings.h"
#include "reply/request_message.h"
#include "setup/run_values.h"

namespace vandrel {

/// Appends the not-recognized reply for `request` to its reply file and sets
/// the outcome "Not recognized".
void ReplyNotRecognized(Run& run, const RequestMessage& request, const MessageSettings& settings);

}  // namespace vandrel
