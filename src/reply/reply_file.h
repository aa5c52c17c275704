#pragma once
// The reply or hold file while one reply is written to it: whole or not at
// all. Before the run's first reply to a file its end is mended (a message
// torn by an earlier run is cut back, see torn_message.h). A reply that an
// error breaks off is taken back from the file before the error goes on to
// its handler, so that even a BBS that imports before the next run sees
// only whole messages; the request is kept and answered whole again by the
// next run. Both are recorded in ERROR.LOG.

#include <string>
#include <string_view>

#include "base/line_writer.h"
#include "setup/run_values.h"

namespace vandrel {

class ReplyFile {
 public:
  /// Mends the end of `path` if this is the run's first reply to it and
  /// opens it for appending.
  ReplyFile(Run& run, std::string path);
  ReplyFile(const ReplyFile&) = delete;
  ReplyFile& operator=(const ReplyFile&) = delete;
  /// Takes the reply back when it was not closed.
  ~ReplyFile();

  void write_line(std::string_view line) { out_.write_line(line); }
  /// Ends the reply: writes what is buffered and closes the file.
  void close();

  LineWriter& lines() { return out_; }

 private:
  Run& run_;
  std::string path_;
  LineWriter out_;
  bool closed_ = false;
};

}  // namespace vandrel
