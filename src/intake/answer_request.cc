#include "intake/answer_request.h"

#include "reply/reply.h"
#include "reply/trailer.h"
#include "services/catalogue.h"
#include "services/index_search.h"
#include "services/information.h"

namespace vandrel {

void AnswerRequest(Run& run, const RequestMessage& request, const MessageSettings& settings,
                   std::string_view area_word, std::string argument) {
  const bool information = run.values.request_status == "I";
  build_trailer_text(run);
  const bool search = run.values.request_status == "FIND";
  run.values.request_status = "OK";

  Reply reply(run, request, settings);
  if (search) {
    SearchIndexes(reply, area_word, argument);
  } else if (information) {
    SendInformation(reply);
  } else {
    ValidateArea(reply, area_word, argument);
  }
  reply.close();
}

}  // namespace vandrel
