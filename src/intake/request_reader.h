#pragma once
// Reads the request file one message at a time: the header line gives the
// sender's call sign, the next line the subject, the routing lines the
// sender's home BBS; the body is read past up to the "/EX" that ends the
// message.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reply/message_lines.h"
#include "reply/request_message.h"
#include "base/line_reader.h"

namespace vandrel {

/// The call signs of the header lines that follow the message being read,
/// as far as the reader holds them, handed in order to `each` until it
/// returns false. A body line may look like a header line: this is a guess
/// at the senders to come, for a lookup that works ahead.
using CallsAhead = std::function<void(const std::function<bool(std::string_view call)>& each)>;

/// Finds the sender's name for a call sign; may rewrite the call sign.
using NameLookup = std::function<void(std::string& call, std::string& name, const CallsAhead& ahead)>;

class RequestReader {
 public:
  /// `subject_read` is handed the subject of each message as soon as it is
  /// read, for the error log.
  RequestReader(LineReader& in, NameLookup lookup, std::function<void(std::string_view)> subject_read);

  /// The next message, or nothing when the file holds no further whole
  /// message. Until the file is final (see `set_final`) a message counts
  /// only once its end line and line end are there; one that the file ends
  /// inside is left unread (`incomplete`). In a final file, the end of the
  /// file ends a message, and error 62 is raised when the file ends right
  /// after a header or subject line.
  std::optional<RequestMessage> ReadRequest();
  /// As `ReadRequest`, the message read into the reader's own room (that
  /// of the one read before): valid until the next call. Null when there
  /// is none.
  const RequestMessage* read_next();
  /// Hands a message read before back, once it has been answered: the next
  /// message is read into its room.
  void give_back(RequestMessage&& message) { spare_ = std::move(message); }
  /// Whether the last `ReadRequest` stopped at a message the file ends inside.
  bool incomplete() const { return incomplete_; }
  /// Whether the file is final: no writer can add to it, so it is read as
  /// it stands (the default). A file that a writer may be appending to is
  /// not.
  void set_final(bool final) { final_ = final; }

 private:
  bool find_header(std::string& call);
  bool read_routing_and_body(RequestMessage& message);
  const RequestMessage* wait_for_rest(bool in_message);

  LineReader& in_;
  NameLookup lookup_;
  CallsAhead ahead_;
  std::function<void(std::string_view)> subject_read_;
  std::string last_routing_;
  RequestMessage spare_;  // the message read last or handed back, for its room
  bool final_ = true;
  bool incomplete_ = false;
};

/// The call sign of a header line ("SP REQDIR < Q1AAA $12_Q9BBS" gives
/// Q1AAA), or nothing when the line is no header line.
std::optional<std::string_view> header_call(std::string_view line);

/// Hands `each` the call sign of every header line among the whole lines of
/// `held` (a last line without its line end is left out), in order, until
/// it returns false.
void each_header_call(std::string_view held, const std::function<bool(std::string_view)>& each);

/// The home BBS named by a routing line: the text after its first "@" up to
/// the next blank, without one leading ":" and trailing control characters.
std::string home_bbs_of(std::string_view routing_line);
/// The same, as a view into `routing_line`.
std::string_view home_bbs_in(std::string_view routing_line);

}  // namespace vandrel
