#pragma once
// The record a run keeps of itself for ERROR.LOG, filled in by the floors
// below through `RunRecorder`: the subject last read and the activity
// record last logged (an abort shows both), the reply and hold files whose
// end has been looked at, and the cursor to put back at the end. A mend of
// a reply or hold file goes to ERROR.LOG at once.

#include <set>
#include <string>

#include "platform/env.h"
#include "setup/run_recorder.h"

namespace vandrel {

class RunRecord final : public RunRecorder {
 public:
  explicit RunRecord(platform::Env& env) : env(env) {}

  void subject_read(std::string_view subject) override { last_subject_.assign(subject); }
  std::string_view last_subject() const override { return last_subject_; }
  void request_logged(std::string_view record) override { activity_record_.assign(record); }
  bool first_reply_to(const std::string& path) override { return mended_files_.insert(path).second; }
  void record_repair(std::string_view file, std::string_view what) override;

  const std::string& activity_record() const { return activity_record_; }

  platform::Env& env;
  /// Where the cursor stood when the run began; put back at its end.
  platform::CursorPosition saved_cursor;

 private:
  std::string last_subject_;
  std::string activity_record_;
  std::set<std::string> mended_files_;
};

}  // namespace vandrel
