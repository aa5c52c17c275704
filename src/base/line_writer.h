#pragma once
// Writes text lines, each ended by carriage return and line feed, through a
// buffer in front of an output file, so that a reply of many short lines
// costs a few system calls. What is buffered reaches the file at `close()`,
// when the buffer fills, and, should the writer be dropped by an error, in
// its destructor (so the lines written so far stay in the file).

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel {

class LineWriter {
 public:
  explicit LineWriter(std::unique_ptr<platform::OutputFile> file);
  LineWriter(LineWriter&&) = default;
  LineWriter& operator=(LineWriter&&) = default;
  ~LineWriter();

  /// Writes `text` as it stands.
  void write(std::string_view text);
  /// Writes `text` followed by carriage return and line feed.
  void write_line(std::string_view text);
  /// Writes what is buffered and closes the file.
  void close();

 private:
  void flush();

  std::unique_ptr<platform::OutputFile> file_;
  std::string buffer_;
};

/// Opens `path` for appending (created when missing).
LineWriter append_lines(platform::Env& env, std::string_view path);
/// Creates `path`, or empties it, for writing.
LineWriter create_lines(platform::Env& env, std::string_view path);

}  // namespace vandrel
