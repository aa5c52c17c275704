/*
 * Runs one request through a single Reply: the service picked by kind writes into it and hands
 * back an Outcome, whose trailer goes to the closing and whose status goes to the caller.
 */
#include "intake/answer_request.h"

#include "reply/reply.h"
#include "reply/trailer.h"
#include "services/catalogue.h"
#include "services/index_search.h"
#include "services/information.h"

namespace vandrel {

std::string_view AnswerRequest(Run& run, const RequestClass& asked, const RequestMessage& request,
                               const MessageSettings& settings) {
  Reply reply(run, request, settings, build_trailer_text(run));
  const std::string& subject = request.Subject;
  Outcome outcome;
  switch (asked.kind) {
    case RequestKind::kSearch:
      outcome = SearchIndexes(reply, subject, asked.area_word, asked.argument);
      break;
    case RequestKind::kInformation:
      outcome = SendInformation(reply);
      break;
    case RequestKind::kCatalogue:
    case RequestKind::kListing:
      outcome = ValidateArea(reply, subject, asked.area_word, asked.argument);
      break;
    // dispatch sends this kind to ReplyNotRecognized, so the case only completes the switch;
    // outcome would stay as default-constructed.
    case RequestKind::kNotRecognized:  // answered without a reply of this form
      break;
  }
  reply.close(outcome.trailer);
  return outcome.status;
}

}  // namespace vandrel
