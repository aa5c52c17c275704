#pragma once
// The values shared by the whole run: set at start-up, read by every
// subsystem, never changed while requests are answered. What the run
// records of itself as it goes is kept apart (setup/run_recorder.h; and
// on disk, the run journal that `journal` points to).

#include <string>

#include "platform/env.h"
#include "setup/run_journal.h"
#include "setup/run_recorder.h"
#include "setup/setup_file.h"

namespace vandrel {

inline constexpr std::string_view kProgramTitle = "Vandrel V2.12F";
inline constexpr std::string_view kServiceName = "REQDIR";

struct RunValues {
  std::string request_file = "REQDIR.IN";
  std::string reply_file = "REQDIR.OUT";
  std::string program_title{kProgramTitle};
  /// The last text line of every reply.
  std::string signature_line;
  std::string service_name{kServiceName};
  /// The run journal, when the run keeps one (see run_journal.h): set
  /// before the first request is read, and the same to the run's end.
  RunJournal* journal = nullptr;
};

/// Everything a request is answered with: the system, the run values and
/// the setup; and where the run's record is kept.
struct Run {
  platform::Env& env;
  RunValues values;
  Setup setup;
  RunRecorder& record;
};

/// The signature line: the program title and its credit.
std::string make_signature_line();

}  // namespace vandrel
