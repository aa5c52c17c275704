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

std::string home_bbs_of(std::string_view routing_line) {
  size_t at = routing_line.find('@');
  if (at == std::string_view::npos) return {};
  std::string_view rest = routing_line.substr(at + 1);
  rest = rest.substr(0, rest.find(' '));
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= 32) rest.remove_suffix(1);
  return std::string(rest);
}

RequestReader::RequestReader(LineReader& in, NameLookup lookup,
                             std::function<void(std::string_view)> subject_read)
    : in_(in),
      lookup_(std::move(lookup)),
      ahead_([this](const std::function<bool(std::string_view)>& each) { each_header_call(in_.held(), each); }),
      subject_read_(std::move(subject_read)) {}

bool RequestReader::find_header(std::string& call) {
  while (!in_.at_end()) {
    if (auto found = header_call(in_.read_line())) {
      call.assign(*found);
      return true;
    }
  }
  return false;
}

std::optional<RequestMessage> RequestReader::ReadRequest() {
  RequestMessage message;
  if (!find_header(message.SenderCall)) return std::nullopt;
  lookup_(message.SenderCall, message.SenderName, ahead_);
  in_.at_end_within_message();  // an append under way may still bring the subject
  message.Subject = text::to_upper(in_.read_line());
  subject_read_(message.Subject);
  read_routing_and_body(message);
  message.ReturnAddress = message.SenderCall;
  if (!message.HomeBbs.empty()) message.ReturnAddress += "@" + message.HomeBbs;
  return message;
}

// The first non-blank line after the subject decides: with an "@" it is the
// first routing line (newest first, so the last one names the home BBS);
// without, it is the first body line.
void RequestReader::read_routing_and_body(RequestMessage& message) {
  in_.at_end_within_message();
  std::string_view line = in_.read_line();
  while (is_blank_line(line) && !in_.at_end_within_message()) line = in_.read_line();

  bool body_follows = true;
  if (text::holds(line, "@")) {
    last_routing_.assign(line);
    body_follows = false;
    while (!in_.at_end_within_message()) {
      line = in_.read_line();
      if (begins_with_end(line) || !text::holds(line, "R:")) {
        body_follows = true;
        break;
      }
      last_routing_.assign(line);
    }
    message.HomeBbs = home_bbs_of(last_routing_);
  }
  if (!body_follows || begins_with_end(line)) return;
  while (!in_.at_end_within_message()) {
    if (begins_with_end(in_.read_line())) return;
  }
}

}  // namespace vandrel
