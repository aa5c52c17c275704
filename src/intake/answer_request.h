#pragma once
// The answering step between the run loop and the services: one reply per
// recognized request, opened with its trailer text, written by the service
// its kind asks for and closed with the trailer block. It stands above the
// services because it picks among them, and beside the run loop, its only
// caller.

#include <string_view>

#include "reply/message_settings.h"
#include "reply/request_message.h"
#include "setup/run_values.h"

namespace vandrel {

/// What a recognized request asks for, as its first subject word says.
enum class RequestKind {
  Area,         ///< W words and empty subjects: the catalogue or a listing
  Search,       ///< FIND and INDEX: the index search
  Information,  ///< other I words: the information file
};

/// Writes one complete reply to `request`; the service sets its outcome in
/// `run.values.request_status`.
void AnswerRequest(Run& run, RequestKind kind, const RequestMessage& request,
                   const MessageSettings& settings, std::string_view area_word,
                   std::string_view argument);

}  // namespace vandrel
