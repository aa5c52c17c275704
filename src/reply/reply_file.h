#pragma once
// The reply or hold file while one reply is written to it: whole or not at
// all. The reply is gathered in memory and appended when it is closed, with
// one write, under the file's lock (see `Env::open_shared`), through one
// handle that also mends the file's end before the run's first reply to it
// (see torn_message.h). The run journal names the reply before the write
// and marks it whole after it. A write that fails part way (a full disk, a
// file-size limit) is taken back while the bytes after the reply's start
// are all its own; the request is kept and answered whole by the next run.
// Both are recorded in ERROR.LOG. A reply dropped before its close (an
// error broke it off) writes nothing.

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "setup/run_values.h"

namespace vandrel {

class ReplyFile {
 public:
  ReplyFile(Run& run, std::string path);
  ~ReplyFile();
  ReplyFile(const ReplyFile&) = delete;
  ReplyFile& operator=(const ReplyFile&) = delete;

  /// Adds one line and its line end to the reply.
  void write_line(std::string_view line);
  /// Adds one line made of `pieces`, one after the other, and its line end.
  void write_line(std::initializer_list<std::string_view> pieces);
  /// Adds `lines`, whole lines each ended by the line end, as they stand.
  void write_lines(std::string_view lines);
  /// Appends the reply to its file.
  void close();

 private:
  void append_under_lock(platform::SharedFile& file);

  // The reply's bytes: a line is added with a compare and a copy, where a
  // std::string's append goes through two calls.
  struct Bytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    size_t capacity = 0;

    void add(std::string_view text) {
      if (text.empty()) return;
      if (text.size() > capacity - size) grow(text.size());
      std::memcpy(data.get() + size, text.data(), text.size());
      size += text.size();
    }
    void grow(size_t more);
    std::string_view view() const { return {data.get(), size}; }
  };

  Run& run_;
  std::string path_;
  Bytes bytes_;
  size_t head_ = 0;  // the length of the first line and its line end
};

}  // namespace vandrel
