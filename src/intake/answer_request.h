#pragma once
// The one operation that answers every recognized request: the catalogue or
// a listing (W words and empty subjects), the index search (FIND, INDEX) and
// the information file (I words).

#include <string>
#include <string_view>

#include "reply/message_settings.h"
#include "reply/request_message.h"
#include "setup/run_values.h"

namespace vandrel {

/// Writes one complete reply to `request`. `run.values.request_status` holds
/// the kind of request on the way in ("I", "FIND", or "OK" for the catalogue
/// and listings) and the outcome on the way out.
void AnswerRequest(Run& run, const RequestMessage& request, const MessageSettings& settings,
                   std::string_view area_word, std::string argument);

}  // namespace vandrel
