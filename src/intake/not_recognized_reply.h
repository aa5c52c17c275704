#pragma once
// The reply to a request that fits no service: one short message, never
// split, without the trailer files.

#include <string_view>

#include "reply/message_settings.h"
#include "reply/request_message.h"
#include "setup/run_values.h"

namespace vandrel {

/// Appends the not-recognized reply for `request` to its reply file; returns
/// the outcome "Not recognized".
std::string_view ReplyNotRecognized(Run& run, const RequestMessage& request, const MessageSettings& settings);

}  // namespace vandrel
