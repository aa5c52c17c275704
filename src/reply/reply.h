#pragma once
// One reply being written: the open reply file, the part counter and the
// part number. A reply is one or more messages in
// the BBS's import form; services write its body through `write_line` and
// count the lines that may split it through `count_line` first.

#include <initializer_list>
#include <string>
#include <string_view>

#include "reply/message_settings.h"
#include "reply/request_message.h"
#include "reply/reply_file.h"
#include "base/numbers.h"
#include "setup/run_values.h"

namespace vandrel {

/// Which trailer file closes the reply.
enum class TrailerSelector {
  Normal = 0,             ///< WHAT.TRL
  List = 5,               ///< LIST.TRL
};

class Reply {
 public:
  /// Starts the reply to the message's reply file (see reply_file.h) with
  /// the header line. `trailer_text`, held by the caller until the reply
  /// is closed or dropped, closes the reply; the signature line when none
  /// is given. A reply that is dropped before `close()` (an error
  /// broke it off) never reaches the file.
  Reply(Run& run, const RequestMessage& request, const MessageSettings& settings,
        std::string_view trailer_text);
  Reply(Run& run, const RequestMessage& request, const MessageSettings& settings);

  Run& run;
  const MessageSettings& settings;

  /// Characters counted in the current part (line ends not counted).
  numbers::Number PartCount = 0;
  /// The number of the current part, from 1.
  int PartNumber = 1;
  /// What closes the reply, after the trailer file.
  std::string_view trailer_text;

  /// Writes one line of the reply.
  void write_line(std::string_view line);
  /// Writes one line made of `pieces`, one after the other: a line of
  /// several parts is made in the reply's own room, not in a text of its own.
  void write_line(std::initializer_list<std::string_view> pieces);
  /// Writes `lines` as they stand: whole lines, each ended by CR LF, with
  /// no other CR or LF among them (`is_crlf_lines`).
  void write_lines(std::string_view lines);
  /// Counts a body line of `length` characters that is about to be written;
  /// when the part's count then exceeds the part size, ends the part and
  /// starts the next one, whose subject line ends in `subject_tail`.
  void count_line(numbers::Number length, std::string_view subject_tail);
  /// Whether counting a line of `length` would end the part (lines made
  /// ahead are written before `count_line` writes the break).
  bool ends_part(numbers::Number length) const {
    numbers::Number count = PartCount;
    count += length;
    return count > settings.PartSize;
  }

  /// Whether the sender's name is known well enough to greet them (two or
  /// more characters).
  bool has_name() const { return request.SenderName.size() >= 2; }
  /// The greeting and its empty line, when the name is known.
  void write_greeting();
  /// The apology and its empty line, when the name is known.
  void write_apology();

  /// The common ending: the trailer file `trailer_file`, the trailer text and
  /// "/EX"; then closes the reply file.
  void close(TrailerSelector trailer_file);
  /// The ending of a reply without a trailer file: the trailer text and
  /// "/EX"; then closes the reply file.
  void close();

 private:
  // The request answered, for the header lines and the greeting; the
  // service is handed the subject itself.
  const RequestMessage& request;
  ReplyFile out_;
};

/// The header line of every reply message to `request`.
std::string reply_header_line(const Run& run, const RequestMessage& request);

}  // namespace vandrel
