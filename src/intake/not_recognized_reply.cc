#include "intake/not_recognized_reply.h"

#include "reply/reply.h"
#include "reply/message_form.h"
#include "reply/reply_file.h"

namespace vandrel {

std::string_view ReplyNotRecognized(Run& run, const RequestMessage& request, const MessageSettings& settings) {
  ReplyFile out(run, reply_file_for(run, settings));
  out.write_line(reply_header_line(run, request));
  out.write_line("Not recognized > " + request.Subject);
  if (request.SenderName.size() >= 2) {
    out.write_line("Sorry, " + request.SenderName);
    out.write_line("");
  }
  out.write_line("REQFIL@" + run.setup.bbs_call + " has found a message from you we cannot process ");
  out.write_line("");
  out.write_line("  Possibly your request is not formatted properly, please try again");
  out.write_line("  or use REQDIR for files and directories available. ");
  out.write_line("");
  out.write_line(run.values.signature_line);
  out.write_line("");
  out.write_line(message_form::kEndLine);
  out.close();
  return "Not recognized";
}

}  // namespace vandrel
