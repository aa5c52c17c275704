#include "reply/torn_message.h"

#include <algorithm>

#include "base/text.h"
#include "reply/message_lines.h"

namespace vandrel {
namespace {

constexpr size_t kFirstLook = 64 * 1024;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The end line exactly as the program writes it, whatever the case.
bool is_bare_end(std::string_view line) {
  return line.size() == 3 && line[0] == '/' && text::upper(line[1]) == 'E' && text::upper(line[2]) == 'X';
}

// What one look at the bytes [offset, end of file) found.
struct Look {
  bool end_line_found = false;
  size_t after_end_line = 0;  // in `bytes`: just past the last end line and its line end
  bool torn = false;          // something other than whole blank lines follows it
  bool lone_cr_at_end = false;  // the last end line is the file's last line, ended by CR alone
  bool bare_end_unended = false;  // the file ends with "/EX" and no line end
};

// Reads the lines of `bytes` forwards. When `bytes` does not start at the
// file's start, its first line may be a piece of one and is passed over.
Look look_at(std::string_view bytes, bool from_file_start) {
  Look look;
  size_t pos = 0;
  if (!from_file_start) {
    while (pos < bytes.size() && !is_line_end(bytes[pos])) ++pos;
    // No line end at all: the piece is the file's unended last line, and
    // longer than any "/EX".
    if (pos == bytes.size()) look.torn = true;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  while (pos < bytes.size()) {
    size_t stop = pos;
    while (stop < bytes.size() && !is_line_end(bytes[stop])) ++stop;
    std::string_view line = bytes.substr(pos, stop - pos);
    if (stop == bytes.size()) {  // the last line has no line end
      if (is_bare_end(line)) {
        look = Look{true, bytes.size(), false, false, true};
      } else {
        look.torn = true;
      }
      break;
    }
    size_t next = stop + 1;
    if (bytes[stop] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    if (begins_with_end(line)) {
      look = Look{true, next, false, bytes[stop] == '\r' && next == bytes.size() && next == stop + 1, false};
    } else if (!is_blank_line(line)) {
      look.torn = true;
    }
    pos = next;
  }
  return look;
}

}  // namespace

TailMend find_tail_mend(uint64_t length, const ReadAt& read_at) {
  TailMend mend;
  uint64_t size = std::min<uint64_t>(length, kFirstLook);
  for (;;) {
    uint64_t offset = length - size;
    std::string bytes = read_at(offset, static_cast<size_t>(size));
    Look look = look_at(bytes, offset == 0);
    if (look.bare_end_unended) {
      mend.kind = TailMend::Kind::kEndLine;
      mend.line_end = "\r\n";
      return mend;
    }
    if (look.lone_cr_at_end) {
      mend.kind = TailMend::Kind::kEndLine;
      mend.line_end = "\n";
      return mend;
    }
    if (!look.torn) return mend;  // whole, or blank lines after the last message
    if (look.end_line_found || offset == 0) {
      mend.kind = TailMend::Kind::kCut;
      mend.length = look.end_line_found ? offset + look.after_end_line : 0;
      return mend;
    }
    size = std::min<uint64_t>(length, size * 2);  // the torn message began further back
  }
}

void mend_before_first_reply(Run& run, const std::string& path) {
  if (!run.record.first_reply_to(path)) return;
  std::unique_ptr<platform::RawFile> file = run.env.open_to_mend(path);
  if (!file) return;
  uint64_t length = file->length();
  TailMend mend = find_tail_mend(length, [&](uint64_t offset, size_t size) {
    return file->read_at(offset, size);
  });
  switch (mend.kind) {
    case TailMend::Kind::kNone:
      break;
    case TailMend::Kind::kCut:
      file->truncate(mend.length);
      run.record.record_repair(path,
                 "cut back " + std::to_string(length - mend.length) +
                     " bytes at its end, a message without its /EX, from byte " +
                     std::to_string(mend.length));
      break;
    case TailMend::Kind::kEndLine:
      file->write_at(length, mend.line_end);
      run.record.record_repair(path,
                 "ended its last line /EX with the " + std::to_string(mend.line_end.size()) +
                     " bytes of its line end");
      break;
  }
  file->close();
}

}  // namespace vandrel
