#pragma once
// The end of a reply or hold file, made safe to append to without removing
// a byte that another writer put there. The file is shared: the BBS takes
// it away and may leave a DOS end-of-file mark, other programs may append
// their own messages, and a run that was killed (or lost its power) in the
// middle of a reply's write leaves that reply torn.
//
// Before a run's first reply to a file, under the file's lock:
//  - the latest reply the run journal names as begun but not known whole is
//    settled: found whole (the write ended before the kill), cut back when
//    the bytes from its recorded offset are still its own (its header line
//    there, no other writer's message after it), or left for the mend below;
//  - a ^Z at the very end is taken away: the importer stops reading there;
//  - a last line without its line end gets one;
//  - a message without its "/EX" at the end (a header line after the last
//    end line: another writer's, or a torn reply of this program that no
//    journal names or that other bytes follow) is closed with "/EX" on a
//    line of its own, so that the replies appended do not become its body.
// Nothing else is changed; each mend is recorded (`record_repair`).

#include <cstdint>
#include <functional>
#include <string>

#include "setup/run_values.h"

namespace vandrel {

/// What the end of a file needs so that the next message appended to it
/// starts a message of its own, in the order the mend applies them.
struct TailMend {
  bool drop_end_of_file_mark = false;  ///< the last byte is ^Z
  std::string line_end;                ///< appended to end the last line
  bool close_message = false;          ///< "/EX" and its line end appended
  bool any() const { return drop_end_of_file_mark || !line_end.empty() || close_message; }
};

/// Reads `size` bytes of the file from `offset`.
using ReadAt = std::function<std::string(uint64_t offset, size_t size)>;

/// Works out the mend of a file of `length` bytes. Reads only its tail:
/// 64 KiB at first, and more only while no line ending a message is found
/// in what was read.
TailMend find_tail_mend(uint64_t length, const ReadAt& read_at);

/// What became of the journal's latest reply when it was not known whole.
enum class OpenReply {
  kWhole,     ///< every byte of it is in the file: the write ended
  kCut,       ///< cut back: the file ended inside it, its bytes were its own
  kBlanked,   ///< as kCut, but another program held the file: blank lines in place
  kAbsent,    ///< nothing of it is in the file (not written, or the file was taken)
  kLeft,      ///< other bytes follow it, or its start is no longer its own
};

/// Settles `reply` in `file` as above, cutting back where it says kCut and
/// blanking where it says kBlanked.
OpenReply settle_open_reply(platform::SharedFile& file, const ReplyRecord& reply);

/// Settles the journal's open reply when it went to `path`, and mends the
/// end of `file` (the file `path` opened by `Env::open_shared`), unless this
/// run has done so already; records each repair (`RunRecorder::record_repair`).
void mend_before_first_reply(Run& run, const std::string& path, platform::SharedFile& file);

/// Opens the file of the journal's open reply, if any, and settles and
/// mends it (see `mend_before_first_reply`), so that the journal's account
/// of the request file is exact before any request is read.
void settle_journal(Run& run);

}  // namespace vandrel
