#include "reply/reply.h"

#include "base/kept_reading.h"
#include "reply/message_form.h"
#include "reply/trailer.h"

namespace vandrel {

std::string reply_header_line(const Run& run, const RequestMessage& request) {
  return message_form::header_line(request.ReturnAddress, run.setup.reply_from);
}

Reply::Reply(Run& run_, const RequestMessage& request_, const MessageSettings& settings_,
             std::string_view trailer_text_)
    : run(run_),
      settings(settings_),
      trailer_text(trailer_text_),
      request(request_),
      out_(run_, reply_file_for(run_, settings_)) {
  if (has_name()) PartCount = static_cast<numbers::Number>(request.SenderName.size() + 40);
  out_.write_line({message_form::kSendCommand, request.ReturnAddress, message_form::kSenderMark,
                   run.setup.reply_from});
}

Reply::Reply(Run& run_, const RequestMessage& request_, const MessageSettings& settings_)
    : Reply(run_, request_, settings_, run_.values.signature_line) {}

void Reply::write_line(std::string_view line) { out_.write_line(line); }

void Reply::write_line(std::initializer_list<std::string_view> pieces) { out_.write_line(pieces); }

void Reply::write_lines(std::string_view lines) { out_.write_lines(lines); }

void Reply::count_line(numbers::Number length, std::string_view subject_tail) {
  if (!ends_part(length)) {
    PartCount += length;
    return;
  }
  // The line that caused the break opens the new part and is not counted in it.
  PartCount = 0;
  ++PartNumber;
  write_line("");
  write_line("Continued in Vandpart #" + numbers::format_whole(PartNumber));
  write_line(message_form::kEndLine);
  write_line(reply_header_line(run, request));
  std::string subject = "Vandpart #" + numbers::format_whole(PartNumber) + " > ";
  subject += subject_tail;
  write_line(subject);
  write_line("Continued from Vandpart #" + numbers::format_whole(PartNumber - 1));
  write_line("");
}

void Reply::write_greeting() {
  if (!has_name()) return;
  write_line({"Hello, ", request.SenderName, " here is the information you requested"});
  write_line("");
}

void Reply::write_apology() {
  if (!has_name()) return;
  write_line({"Sorry, ", request.SenderName});
  write_line("");
}

// The block that ends the last part: the trailer file the service chose,
// the trailer text and "/EX".
void Reply::close(TrailerSelector trailer_file) {
  const bool list = trailer_file == TrailerSelector::List;
  LineReader trailer = read_trailer_file(run, list ? "LIST.TRL" : "WHAT.TRL");
  // A file held in memory whose lines all end in CR LF goes in as it
  // stands: written line by line, it gives the same bytes. Whether it does
  // is kept for each of the two files while its bytes stay the same.
  thread_local KeptReading<bool> crlf_lines[2];
  const std::string* held = trailer.file().held_bytes();
  if (held && crlf_lines[list].of(*held, [&] { return is_crlf_lines(*held); })) {
    write_lines(*held);
  } else {
    while (!trailer.at_end()) write_line(trailer.read_line());
  }
  close();
}

void Reply::close() {
  write_line("");
  write_line(trailer_text);
  write_line("");
  write_line(message_form::kEndLine);
  out_.close();
}

}  // namespace vandrel
