#pragma once
// The values shared by the whole run: set at start-up, read by every
// subsystem. Only `request_status`, the latest activity record and the
// latest subject change while requests are answered.

#include <functional>
#include <set>
#include <string>

#include "platform/env.h"
#include "setup/run_journal.h"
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
  /// The outcome of the request being answered, as the activity log shows it.
  std::string request_status = "OK";
  /// The record of the request most recently logged, as the error log shows it.
  std::string activity_record;
  /// The subject of the request most recently read.
  std::string last_subject;
  platform::CursorPosition saved_cursor;
  /// The reply and hold files whose end this run has looked at (and mended
  /// if need be) before its first reply to them.
  std::set<std::string> mended_files;
  /// Records a mend of a reply or hold file: the file, and what was done,
  /// with how many bytes. The run's start points it at ERROR.LOG.
  std::function<void(std::string_view file, std::string_view what)> record_repair;
  /// The run journal, when the run keeps one (see run_journal.h).
  RunJournal* journal = nullptr;
};

/// Everything a request is answered with: the system, the run values and
/// the setup.
struct Run {
  platform::Env& env;
  RunValues values;
  Setup setup;
};

/// The signature line: the program title and its credit.
std::string make_signature_line();

}  // namespace vandrel
