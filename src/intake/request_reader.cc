#include "intake/request_reader.h"

#include <cstring>

#include "base/text.h"

namespace vandrel {

std::optional<std::string_view> header_call(std::string_view line) {
  size_t lt = line.find('<');
  if (lt == std::string_view::npos) return std::nullopt;
  size_t start = lt + 2;  // the character after the blank that follows "<"
  if (start >= line.size() || line[start] == ' ') return std::nullopt;
  size_t blank = line.find(' ', start);
  if (blank == std::string_view::npos) return std::nullopt;
  return line.substr(start, blank - start);
}

// Only lines with a "<" can be header lines, so the scan goes from one "<"
// to the next and looks at the line around it.
void each_header_call(std::string_view held, const std::function<bool(std::string_view)>& each) {
  const char* data = held.data();
  size_t size = held.size();
  size_t line_floor = 0;  // no line starts before this
  for (;;) {
    const void* found = std::memchr(data + line_floor, '<', size - line_floor);
    if (!found) return;
    size_t lt = static_cast<size_t>(static_cast<const char*>(found) - data);
    size_t start = lt;
    while (start > line_floor && data[start - 1] != '\n' && data[start - 1] != '\r') --start;
    size_t end = lt;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    if (end == size) return;
    if (auto call = header_call(held.substr(start, end - start))) {
      if (!each(*call)) return;
    }
    line_floor = end + 1;
  }
}

std::string home_bbs_of(std::string_view routing_line) { return std::string(home_bbs_in(routing_line)); }

std::string_view home_bbs_in(std::string_view routing_line) {
  size_t at = routing_line.find('@');
  if (at == std::string_view::npos) return {};
  std::string_view rest = routing_line.substr(at + 1);
  rest = rest.substr(0, rest.find(' '));
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= 32) rest.remove_suffix(1);
  return rest;
}

RequestReader::RequestReader(LineReader& in, NameLookup lookup,
                             std::function<void(std::string_view)> subject_read)
    : in_(in),
      lookup_(std::move(lookup)),
      ahead_([this](const std::function<bool(std::string_view)>& each) { each_header_call(in_.held(), each); }),
      subject_read_(std::move(subject_read)) {}

bool RequestReader::find_header(std::string& call) {
  while (!in_.at_end()) {
    std::string_view line = in_.read_line();
    if (!final_ && in_.last_line_unended()) return false;  // a header line may be on its way
    if (auto found = header_call(line)) {
      call.assign(*found);
      return true;
    }
  }
  return false;
}

// A message counts only once the file holds it whole, to the line end of
// its end line: the rest of one that a writer is still adding stays unread
// (the reader goes back to its start) until more comes or the file is
// final. A final file is read as it stands.
std::optional<RequestMessage> RequestReader::ReadRequest() {
  const RequestMessage* message = read_next();
  if (!message) return std::nullopt;
  return *message;
}

const RequestMessage* RequestReader::read_next() {
  incomplete_ = false;
  in_.mark();
  // Read into the room of the message read or handed back last, emptied.
  RequestMessage& message = spare_;
  for (std::string* field : {&message.SenderCall, &message.SenderName, &message.Subject, &message.HomeBbs,
                             &message.ReturnAddress}) {
    field->clear();
  }
  bool found = find_header(message.SenderCall);
  if (!found || (!final_ && in_.at_end())) return wait_for_rest(found);
  lookup_(message.SenderCall, message.SenderName, ahead_);
  message.Subject.assign(in_.read_line());
  text::upper_in_place(message.Subject);
  subject_read_(message.Subject);
  if (!final_ && (in_.last_line_unended() || in_.at_end())) return wait_for_rest(true);
  if (!read_routing_and_body(message) && !final_) return wait_for_rest(true);
  in_.unmark();
  message.ReturnAddress.reserve(message.SenderCall.size() + 1 + message.HomeBbs.size());
  message.ReturnAddress = message.SenderCall;
  if (!message.HomeBbs.empty()) message.ReturnAddress.append(1, '@').append(message.HomeBbs);
  return &message;
}

// Lines passed over before a header line are no message and stay taken,
// unless the last of them may be the start of one.
const RequestMessage* RequestReader::wait_for_rest(bool in_message) {
  if (!final_ && (in_message || in_.last_line_unended())) {
    in_.rewind();
    incomplete_ = true;
  } else {
    in_.unmark();
  }
  return nullptr;
}

// The first non-blank line after the subject decides: with an "@" it is the
// first routing line (newest first, so the last one names the home BBS);
// without, it is the first body line. Returns whether the message's end line
// was read with its line end.
bool RequestReader::read_routing_and_body(RequestMessage& message) {
  std::string_view line = in_.read_line();
  while (is_blank_line(line) && !in_.at_end()) line = in_.read_line();

  bool body_follows = true;
  if (text::holds(line, "@")) {
    last_routing_.assign(line);
    body_follows = false;
    while (!in_.at_end()) {
      line = in_.read_line();
      if (begins_with_end(line) || !text::holds(line, "R:")) {
        body_follows = true;
        break;
      }
      last_routing_.assign(line);
    }
    message.HomeBbs.assign(home_bbs_in(last_routing_));
  }
  if (!body_follows) return false;
  if (begins_with_end(line)) return !in_.last_line_unended();
  while (!in_.at_end()) {
    if (begins_with_end(in_.read_line())) return !in_.last_line_unended();
  }
  return false;
}

}  // namespace vandrel
