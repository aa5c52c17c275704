#include "intake/run_loop.h"

#include "reply/message_settings.h"
#include "intake/not_recognized_reply.h"
#include "intake/request_kind.h"
#include "intake/answer_request.h"
#include "intake/activity_log.h"
#include "platform/error.h"

namespace vandrel {

std::string_view dispatch(Run& run, const RequestMessage& request, const MessageSettings& settings) {
  RequestClass asked = classify(request.Subject);
  if (asked.kind == RequestKind::kNotRecognized) return ReplyNotRecognized(run, request, settings);
  return AnswerRequest(run, asked, request, settings);
}

void stop_if_asked(Run& run) {
  std::string signal = run.env.stop_signal();
  if (!signal.empty()) throw Error(kStoppedBySignal, signal);
}

RequestFile::RequestFile(Run& run, const NameLookup& lookup)
    : run_(run),
      in_(open_lines(run.env, run.values.request_file)),
      reader_(in_, lookup, [&run](std::string_view subject) { run.record.subject_read(subject); }) {
  in_.wait_for_appends();
}

void RequestFile::remove() { run_.env.remove_request_file(run_.values.request_file, in_.file()); }

// A stop is taken between two requests only, so that it never breaks off a
// reply: the one under way is finished (a matter of milliseconds) first.
void RequestFile::answer_to_end() {
  for (;;) {
    stop_if_asked(run_);
    std::optional<RequestMessage> request = reader_.ReadRequest();
    if (!request) return;
    MessageSettings settings = work_out_settings(run_, request->ReturnAddress);
    std::string_view status = dispatch(run_, *request, settings);
    log_request(run_, request->ReturnAddress, request->Subject, status);
  }
}

void run_loop(Run& run, RequestFile& requests) {
  do {
    requests.answer_to_end();
    // The request file is the only copy of the requests until their replies
    // are on stable storage: a power cut after its deletion must not lose both.
    run.env.sync_written_files();
  } while (requests.read_on());
}

}  // namespace vandrel
