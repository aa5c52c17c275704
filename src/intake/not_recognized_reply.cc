/*
 * Builds the whole message in one pass on a Reply opened without trailer text, unlike the one in
 * AnswerRequest.
 */
#include "intake/not_recognized_reply.h"

#include "reply/reply.h"

namespace vandrel {

std::string_view ReplyNotRecognized(Run& run, const RequestMessage& request, const MessageSettings& settings) {
  Reply reply(run, request, settings);
  // RequestReader has upper-cased the subject, so this echo can differ in case from what was sent.
  reply.write_line({"Not recognized > ", request.Subject});
  reply.write_apology();
  reply.write_line({"REQFIL@", run.setup.bbs_call, " has found a message from you we cannot process "});
  reply.write_line("");
  reply.write_line("  Possibly your request is not formatted properly, please try again");
  reply.write_line("  or use REQDIR for files and directories available. ");
  reply.close();
  return "Not recognized";
}

}  // namespace vandrel
