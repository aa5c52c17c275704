#pragma once
// The answering step between the run loop and the services: one reply per
// recognized request, opened with its trailer text, written by the service
// its kind asks for and closed with the trailer block. It stands above the
// services because it picks among them, and beside the run loop, its only
// caller.

#include <string_view>

#include "intake/request_kind.h"
#include "reply/message_settings.h"
#include "reply/request_message.h"
#include "setup/run_values.h"

namespace vandrel {

/// Writes one complete reply to `request`, which `asked` tells (a kind
/// other than kNotRecognized); returns its outcome as the activity log
/// shows it.
std::string_view AnswerRequest(Run& run, const RequestClass& asked, const RequestMessage& request,
                               const MessageSettings& settings);

}  // namespace vandrel
