#pragma once
// The run journal (VANDREL.JNL beside the run lock): what the program read
// and wrote, so that a run after a kill, a stop or a power cut knows instead
// of guessing. It holds, for each request file a run has answered part of,
// how far its messages have whole replies (a byte offset and the digest of
// the bytes up to it), and for the latest reply the file it went to, where
// it began, its length and digests, and whether it was written whole.
//
// It is rewritten with one write before and after each reply (no sync: the
// sync points of the run force it with the replies), so that after a kill
// it is exact and after a power cut at most one sync interval behind. The
// file holds two slots of 4096 bytes, written in turn, so that a torn write
// leaves the other whole; the one with the higher sequence counts. A slot's
// text form:
//
//   vandrel journal 1
//   sequence 42
//   request 123456 0123456789abcdef REQDIR.IN
//   answering 124000 89abcdef01234567
//   reply 5000 812 fedcba9876543210 27 1122334455667788 open REQDIR.OUT
//   end 0a1b2c3d4e5f6789
//
// `request OFFSET DIGEST FILE`: the messages of FILE up to byte OFFSET are
// answered; DIGEST is that of its bytes up to there. `answering UNTIL
// DIGEST`, after a request line: the reply under way answers the message
// that ends at UNTIL. `reply AT LENGTH DIGEST HEAD HEAD_DIGEST STATE FILE`:
// the latest reply began at byte AT of FILE with LENGTH bytes of that
// digest, its header line and line end being the first HEAD bytes (of
// HEAD_DIGEST); STATE is `open` until the write has ended, then `whole`.
// `end SUM` closes the journal with the digest of every byte before it;
// the rest of the slot is blank. Digests are FNV-1a of 64 bits in hexadecimal, offsets decimal.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/digest.h"
#include "platform/env.h"

namespace vandrel {

inline constexpr std::string_view kJournalFile = "VANDREL.JNL";

struct RequestProgress {
  std::string file;
  uint64_t answered = 0;              ///< bytes whose messages have whole replies
  uint64_t digest = Digest::kStart;   ///< of those bytes
  bool answering = false;             ///< a reply to the next message is under way
  uint64_t until = 0;                 ///< where that message ends
  uint64_t until_digest = Digest::kStart;
};

struct ReplyRecord {
  std::string file;
  uint64_t at = 0;
  uint64_t length = 0;
  uint64_t digest = 0;
  uint64_t head = 0;         ///< the length of the header line and its line end
  uint64_t head_digest = 0;
  bool whole = false;
};

struct JournalState {
  uint64_t sequence = 0;  ///< of the write that holds it
  std::vector<RequestProgress> requests;
  std::optional<ReplyRecord> reply;
};

/// The journal's text.
std::string format_journal(const JournalState& state);
/// The state a journal's text holds; none when it is no journal of this
/// form or was torn (its sum does not match).
std::optional<JournalState> parse_journal(std::string_view text);

class RunJournal {
 public:
  explicit RunJournal(platform::Env& env, std::string path = std::string(kJournalFile));

  /// Reads the journal; false, with an empty state, when there is none or
  /// it cannot be read back.
  bool load();
  JournalState& state() { return state_; }
  /// The progress entry of `file`, made when missing.
  RequestProgress& request(std::string_view file);
  /// Forgets the entry of `file` (its file is deleted).
  void drop(std::string_view file);
  /// Writes the state, with one write. A journal that cannot be written
  /// is given up for the rest of the run (see the .cc file).
  void save();

 private:
  void write();

  platform::Env& env_;
  std::string path_;
  JournalState state_;
  std::unique_ptr<platform::RawFile> file_;
  bool broken_ = false;
  std::string text_;              // the room the text is made in, a slot at least
  size_t slot_length_[2] = {0, 0};  // the text written to each slot last; blanks follow it
};

}  // namespace vandrel
