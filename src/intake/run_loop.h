#pragma once
// The spine of the run: every message of the request file is read, given
// its settings, dispatched on its first subject word and logged.

#include "reply/message_settings.h"
#include "intake/request_reader.h"
#include "setup/run_values.h"

namespace vandrel {

/// The request file while the run answers it, open from its first message
/// to the run's end. A BBS may append messages while the run answers the
/// ones before, so its end is only where the run has read to so far.
class RequestFile {
 public:
  RequestFile(Run& run, const NameLookup& lookup);
  RequestFile(const RequestFile&) = delete;
  RequestFile& operator=(const RequestFile&) = delete;

  /// Answers every message up to the end of the file as far as it has been
  /// read. Before each message it looks for a stop signal, and raises the
  /// stop error (kStoppedBySignal) when one came.
  void answer_to_end();
  /// Whether bytes were appended since the end was reached; they are read
  /// by the next `answer_to_end`.
  bool read_on() { return in_.read_on(); }
  /// Deletes the request file once it has been answered to its end: what a
  /// BBS appends to it meanwhile is answered by the next run (see
  /// `Env::remove_request_file`).
  void remove();

 private:
  Run& run_;
  LineReader in_;
  RequestReader reader_;
};

/// Answers every message of the request file, and those appended to it
/// meanwhile: each time the end is reached the replies are forced to stable
/// storage, and the file is looked at again. Returns when a look after such
/// a sync finds nothing new.
void run_loop(Run& run, RequestFile& requests);

/// Raises the stop error when a stop signal came.
void stop_if_asked(Run& run);

/// Chooses the service for a message by its subject (`classify`) and has it
/// write the reply; returns the outcome as the activity log shows it.
std::string_view dispatch(Run& run, const RequestMessage& request, const MessageSettings& settings);

}  // namespace vandrel
