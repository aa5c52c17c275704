#include "reply/torn_message.h"

#include <algorithm>

#include "base/digest.h"
#include "reply/message_form.h"
#include "reply/message_lines.h"

namespace vandrel {
namespace {

constexpr size_t kFirstLook = 64 * 1024;
// The bytes of a torn reply read at a time while looking for another
// writer's message after its start.
constexpr size_t kScanPiece = 1024 * 1024;

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// What one look at the bytes [offset, end) found.
struct Look {
  bool end_line_found = false;
  bool header_after = false;  // a header line after the last end line
};

// Reads the lines of `bytes` forwards. When `bytes` does not start at the
// file's start, its first line may be a piece of one and is passed over.
Look look_at(std::string_view bytes, bool from_file_start) {
  Look look;
  size_t pos = 0;
  if (!from_file_start) {
    while (pos < bytes.size() && !is_line_end(bytes[pos])) ++pos;
  }
  while (pos < bytes.size()) {
    size_t stop = pos;
    while (stop < bytes.size() && !is_line_end(bytes[stop])) ++stop;
    std::string_view line = bytes.substr(pos, stop - pos);
    if (begins_with_end(line)) {
      look.end_line_found = true;
      look.header_after = false;
    } else if (message_form::is_header_line(line)) {
      look.header_after = true;
    }
    pos = stop < bytes.size() ? stop + 1 : stop;
  }
  return look;
}

// Whether `line` holds another writer's header line: one at its start, or
// one glued to a piece of a torn reply (a writer that appended behind a
// write that was cut off part way). Any send command with a " < " after it
// counts; a false alarm only means that the torn reply is closed, not cut.
bool holds_other_header(std::string_view line, std::string_view own) {
  if (line == own) return false;
  for (size_t at = line.find_first_of("Ss"); at != std::string_view::npos; at = line.find_first_of("Ss", at + 1)) {
    std::string_view rest = line.substr(at);
    if (message_form::is_header_line(rest) && rest.find(message_form::kSenderMark) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Whether another writer's header line is in the file's bytes [from, to).
bool other_header_in(platform::SharedFile& file, uint64_t from, uint64_t to, std::string_view own) {
  std::string carry;  // the unended line of the piece before
  for (uint64_t at = from; at < to;) {
    std::string piece = file.read_at(at, static_cast<size_t>(std::min<uint64_t>(kScanPiece, to - at)));
    if (piece.empty()) break;
    at += piece.size();
    std::string bytes = carry + piece;
    size_t pos = 0;
    for (;;) {
      size_t stop = pos;
      while (stop < bytes.size() && !is_line_end(bytes[stop])) ++stop;
      if (stop == bytes.size()) break;
      if (holds_other_header(std::string_view(bytes.data() + pos, stop - pos), own)) return true;
      pos = stop + 1;
    }
    carry = bytes.substr(pos);
  }
  return holds_other_header(carry, own);
}

}  // namespace

TailMend find_tail_mend(uint64_t length, const ReadAt& read_at) {
  TailMend mend;
  if (length == 0) return mend;
  std::string last = read_at(length - 1, 1);
  if (!last.empty() && last[0] == message_form::kEndOfFileMark) {
    mend.drop_end_of_file_mark = true;
    --length;
    if (length == 0) return mend;
    last = read_at(length - 1, 1);
  }
  if (!last.empty() && !is_line_end(last[0])) mend.line_end = std::string(message_form::kLineEnd);
  if (!last.empty() && last[0] == '\r') mend.line_end = "\n";
  uint64_t size = std::min<uint64_t>(length, kFirstLook);
  for (;;) {
    uint64_t offset = length - size;
    Look look = look_at(read_at(offset, static_cast<size_t>(size)), offset == 0);
    if (look.end_line_found || offset == 0) {
      mend.close_message = look.header_after;
      return mend;
    }
    if (look.header_after) {  // the open message began in what was read
      mend.close_message = true;
      return mend;
    }
    size = std::min<uint64_t>(length, size * 2);  // the last end line is further back
  }
}

OpenReply settle_open_reply(platform::SharedFile& file, const ReplyRecord& reply) {
  uint64_t length = file.length();
  if (length <= reply.at) return OpenReply::kAbsent;
  if (length >= reply.at + reply.length &&
      digest_of(file.read_at(reply.at, static_cast<size_t>(reply.length))) == reply.digest) {
    return OpenReply::kWhole;
  }
  std::string head = file.read_at(reply.at, static_cast<size_t>(reply.head));
  if (head.size() != reply.head || digest_of(head) != reply.head_digest) return OpenReply::kLeft;
  // The write was cut off: by a kill, or by a power cut. What follows its
  // start is its own unless it is longer than the reply or holds another
  // writer's message.
  if (length > reply.at + reply.length) return OpenReply::kLeft;
  std::string_view own(head);
  own.remove_suffix(message_form::kLineEnd.size());
  if (other_header_in(file, reply.at + reply.head, length, own)) return OpenReply::kLeft;
  if (file.truncate_alone(reply.at)) return OpenReply::kCut;
  // Another program holds the file, or appended since the look: the broken
  // reply's bytes become blank lines in place, and no byte after them is
  // touched.
  file.overwrite(reply.at, message_form::blank_lines(static_cast<size_t>(length - reply.at)));
  return OpenReply::kBlanked;
}

namespace {

// Works out the mend of the file's end and takes away a ^Z at its very end
// (noted in `done`): cut where no other process can add to the file
// meanwhile, else made a line end in place, and the end looked at again,
// since a writer may have appended behind the mark.
TailMend mend_of_its_end(platform::SharedFile& file, std::string& done) {
  constexpr int kLooks = 4;  // a writer that ends each message with ^Z
  for (int look = 1;; ++look) {
    uint64_t length = file.length();
    TailMend mend = find_tail_mend(length, [&](uint64_t offset, size_t size) { return file.read_at(offset, size); });
    if (!mend.drop_end_of_file_mark) return mend;
    if (file.truncate_alone(length - 1)) {
      mend.drop_end_of_file_mark = false;
      done = "took away the end-of-file mark (^Z) at its end";
      return mend;
    }
    file.overwrite(length - 1, message_form::kLineEnd.substr(1));
    done = "made the end-of-file mark (^Z) at its end a line end, while another program held the file";
    if (look == kLooks) return TailMend{};
  }
}

}  // namespace

void mend_before_first_reply(Run& run, const std::string& path, platform::SharedFile& file) {
  if (!run.record.first_reply_to(path)) return;
  if (!file.mendable()) return;
  RunJournal* journal = run.values.journal;
  if (journal && journal->state().reply && !journal->state().reply->whole &&
      journal->state().reply->file == path) {
    ReplyRecord& reply = *journal->state().reply;
    uint64_t before = file.length();
    OpenReply outcome = settle_open_reply(file, reply);
    for (RequestProgress& r : journal->state().requests) {
      if (!r.answering) continue;
      if (outcome == OpenReply::kWhole) {
        r.answered = r.until;
        r.digest = r.until_digest;
      }
      r.answering = false;
    }
    if (outcome == OpenReply::kCut || outcome == OpenReply::kBlanked) {
      bool cut = outcome == OpenReply::kCut;
      run.record.record_repair(path, (cut ? "cut back " : "blanked ") + std::to_string(before - reply.at) +
                                         " bytes at its end, a reply that a run began at byte " +
                                         std::to_string(reply.at) + " and did not finish" +
                                         (cut ? "" : ", while another program held the file"));
    }
    if (outcome == OpenReply::kWhole) {
      reply.whole = true;
    } else {
      journal->state().reply.reset();
    }
    journal->save();
  }
  std::string done;
  TailMend mend = mend_of_its_end(file, done);
  if (!mend.any() && done.empty()) return;
  std::string added = mend.line_end;
  if (mend.close_message) added += std::string(message_form::kEndLine) + std::string(message_form::kLineEnd);
  if (!added.empty()) {
    file.append(added);
    if (!done.empty()) done += "; ";
    if (!mend.line_end.empty()) done += "ended its last line with " + std::to_string(mend.line_end.size()) + " bytes";
    if (mend.close_message) {
      if (!mend.line_end.empty()) done += " and ";
      done += "closed its last message, which had no /EX, with the line /EX";
    }
  }
  run.record.record_repair(path, done);
}

void settle_journal(Run& run) {
  RunJournal* journal = run.values.journal;
  if (!journal || !journal->state().reply || journal->state().reply->whole) return;
  std::string path = journal->state().reply->file;
  if (!run.env.file_exists(path)) {  // taken away by the BBS, or never made
    journal->state().reply.reset();
    for (RequestProgress& r : journal->state().requests) r.answering = false;
    journal->save();
    return;
  }
  std::unique_ptr<platform::SharedFile> file = run.env.open_shared(path);
  mend_before_first_reply(run, path, *file);
  file->close();
}

}  // namespace vandrel
