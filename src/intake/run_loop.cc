#include "intake/run_loop.h"

#include "reply/message_settings.h"
#include "intake/not_recognized_reply.h"
#include "intake/subject_words.h"
#include "intake/answer_request.h"
#include "intake/activity_log.h"

namespace vandrel {

// W words and empty subjects ask for the catalogue or a listing; FIND and
// INDEX (whole words) for a search; other I words for the information file.
void dispatch(Run& run, const RequestMessage& request, const MessageSettings& settings) {
  const auto& words = request.SubjectWords;
  const std::string& first = words[0];
  run.values.request_status = "OK";
  if (first.empty() || first.front() == 'W') {
    AnswerRequest(run, RequestKind::Area, request, settings, words[1], words[2]);
  } else if (first == "FIND" || first == "INDEX") {
    AnswerRequest(run, RequestKind::Search, request, settings, words[1], search_text(words));
  } else if (first.front() == 'I') {
    AnswerRequest(run, RequestKind::Information, request, settings, words[1], words[2]);
  } else {
    ReplyNotRecognized(run, request, settings);
  }
}

void run_loop(Run& run, const NameLookup& lookup) {
  LineReader in = open_lines(run.env, run.values.request_file);
  RequestReader reader(in, lookup, run.values.last_subject);
  while (std::optional<RequestMessage> request = reader.ReadRequest()) {
    request->SubjectWords = SplitSubject(request->Subject);
    MessageSettings settings = work_out_settings(run, request->ReturnAddress);
    dispatch(run, *request, settings);
    log_request(run, request->ReturnAddress, request->Subject);
  }
}

}  // namespace vandrel
