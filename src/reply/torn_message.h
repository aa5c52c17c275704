#pragma once
// The end of a reply or hold file, made safe to append to. A run that was
// killed (or lost its power) while it wrote a reply leaves that reply
// without its "/EX"; the BBS's importer would read the next message
// appended as part of its body. So before a run appends its first reply to
// a file, the file's last message is looked at, from the end backwards, and
// a torn one is cut back: exactly the bytes after the last line that ends a
// message. Those bytes are no message the BBS could import (it needs the
// "/EX"), and the request they answered is still in the request file, so
// the reply is written again whole. No complete message is ever changed or
// removed. A file whose last line is "/EX" without its line end only gets
// the line end.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "setup/run_values.h"

namespace vandrel {

/// What the end of a file needs so that the next message appended to it
/// starts a message of its own.
struct TailMend {
  enum class Kind {
    kNone,     ///< the file ends with a whole message (or holds none)
    kCut,      ///< cut the file to `length`: the bytes after it are a torn message
    kEndLine,  ///< append `line_end`: the last line is "/EX" without its whole line end
  };
  Kind kind = Kind::kNone;
  uint64_t length = 0;
  std::string line_end;
};

/// Reads `size` bytes of the file from `offset`.
using ReadAt = std::function<std::string(uint64_t offset, size_t size)>;

/// Works out the mend of a file of `length` bytes. Reads only its tail:
/// 64 KiB at first, and more only while no line ending a message is found
/// in what was read.
TailMend find_tail_mend(uint64_t length, const ReadAt& read_at);

/// Mends the end of the reply or hold file `path` unless this run has done
/// so already (see above); each mend is recorded (`RunRecorder::record_repair`). A file that
/// is missing, is no regular file (a named pipe to the BBS) or may not be
/// read and written is left as it is.
void mend_before_first_reply(Run& run, const std::string& path);

}  // namespace vandrel
