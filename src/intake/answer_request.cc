/*
 * Opens one reply, hands it to the service the kind selects, and closes it.
 */
#include "intake/answer_request.h"

#include "reply/reply.h"
#include "reply/trailer.h"
#include "services/catalogue.h"
#include "services/index_search.h"
#include "services/information.h"

namespace vandrel {

void AnswerRequest(Run& run, RequestKind kind, const RequestMessage& request,
                   const MessageSettings& settings, std::string_view area_word,
                   std::string_view argument) {
  Reply reply(run, request, settings, build_trailer_text(run));
  switch (kind) {
    case RequestKind::Search:
      SearchIndexes(reply, area_word, argument);
      break;
    // Neither `area_word` nor `argument` matters to this service.
    case RequestKind::Information:
      SendInformation(reply);
      break;
    case RequestKind::Area:
      ValidateArea(reply, area_word, argument);
      break;
  }
  // All three kinds end here; an exception from a service skips this close.
  reply.close();
}

}  // namespace vandrel
