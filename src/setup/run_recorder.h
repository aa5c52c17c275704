#pragma once
// Where the floors below the coordinator record what the run did, for its
// error log: the coordinator keeps the record (run/run_record.h) and writes
// ERROR.LOG from it, and the floors tell it through this alone, so that
// none of them reaches up to it.

#include <string>
#include <string_view>

namespace vandrel {

class RunRecorder {
 public:
  /// The subject of the request just read: an abort names it.
  virtual void subject_read(std::string_view subject) = 0;
  /// The subject most recently read.
  virtual std::string_view last_subject() const = 0;
  /// The activity record of the request just logged: an abort repeats it.
  virtual void request_logged(std::string_view record) = 0;
  /// Whether `path` is a reply or hold file whose end this run has yet to
  /// look at (and mend if need be) before its first reply to it; from this
  /// call on it has.
  virtual bool first_reply_to(const std::string& path) = 0;
  /// Records a mend of a reply or hold file: the file, and what was done,
  /// with how many bytes.
  virtual void record_repair(std::string_view file, std::string_view what) = 0;

 protected:
  ~RunRecorder() = default;
};

}  // namespace vandrel
