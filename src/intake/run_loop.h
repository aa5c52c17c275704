#pragma once
// The spine of the run: every message of the request file is read, given
// its settings, dispatched on its first subject word and logged.

#include <string>
#include <vector>

#include "reply/message_settings.h"
#include "intake/request_reader.h"
#include "setup/run_values.h"

namespace vandrel {

/// A request file while the run answers it, open from where the run journal
/// says an earlier run stopped (or its first message) to the run's end. A
/// BBS may append messages while the run answers the ones before, so its
/// end is only where the run has read to so far.
class RequestFile {
 public:
  /// Opens `path` and passes over its first `resume` bytes, whose messages
  /// an earlier run answered (see `resume_points`); `parked` for a handover
  /// file that an earlier run left.
  RequestFile(Run& run, const NameLookup& lookup, std::string path, uint64_t resume = 0,
              bool parked = false);
  RequestFile(const RequestFile&) = delete;
  RequestFile& operator=(const RequestFile&) = delete;

  /// Answers every whole message up to the end of the file as far as it
  /// has been read, and notes each in the run journal. Before each message
  /// it looks for a stop signal, and raises the stop error
  /// (kStoppedBySignal) when one came.
  void answer_to_end();
  /// Whether bytes were appended since the end was reached (past a message
  /// left unread because the file ended inside it); they are read by the
  /// next `answer_to_end`.
  bool read_on();
  /// Ends the file once it has been answered to its end: it leaves its name
  /// (see `Env::park_request_file`), what writers add meanwhile is
  /// answered, and it is deleted once no writer can add to it. One that a
  /// writer still holds stays under its handover name, for the next run.
  void finish();
  const std::string& path() const { return path_; }

 private:
  void note_answered();

  Run& run_;
  std::string path_;
  bool parked_;
  LineReader in_;
  RequestReader reader_;
};

/// Where the answering of each of `files` resumes: the offset that the run
/// journal gives for a file whose bytes up to it are those the journal saw
/// (by their digest), else 0. The journal then holds entries for these
/// files only, under their names of now.
std::vector<uint64_t> resume_points(Run& run, const std::vector<std::string>& files);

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
