#include "run/program.h"

#include <new>

#include "intake/run_loop.h"
#include "platform/error.h"
#include "intake/activity_log.h"
#include "run/abort_status.h"
#include "run/command_line.h"
#include "run/error_log.h"
#include "run/lock_wait.h"
#include "setup/setup_file.h"

namespace vandrel {
namespace {

// Runs `stretch` under a handler: numbered errors and exhausted memory
// (error 7) go to `on_error` with their number and detail; returns whether
// it ended well.
template <typename Stretch, typename OnError>
bool handled(Stretch stretch, OnError on_error) {
  int number = 0;
  std::string detail;
  try {
    stretch();
    return true;
  } catch (const Error& e) {
    number = e.number();
    detail = e.detail();
  } catch (const std::bad_alloc&) {
    number = kOutOfMemory;
  }
  on_error(number, detail);
  return false;
}

bool request_file_readable(platform::Env& env, const FileNames& names) {
  return handled([&] { env.open_read(names.request_file); }, [](int, const std::string&) {});
}

FileNames request_and_reply_files(platform::Env& env) {
  FileNames names = file_names_from_tail(env.command_tail());
  // A missing NAME.IN falls back to NAME.
  std::string& request = names.request_file;
  if (request.size() > 3 && !env.file_exists(request)) request.resize(request.size() - 3);
  return names;
}

// The replies are on stable storage when it starts (the run loop saw to
// that). Messages appended while the end status line was shown are still
// answered; those that come later, up to and around the deletion, are
// handed to a new request file for the next run.
void closing_sequence(Run& run, RequestFile& requests, const RunRecord& record) {
  show_end_status(run);
  run.env.console().place_cursor(record.saved_cursor);
  while (requests.read_on()) run_loop(run, requests);
  requests.remove();
  prune_logs(run);
  run.env.console().place_cursor(record.saved_cursor);
}

}  // namespace

int run_program(platform::Env& env, const NameLookup& lookup,
                const LookupOutcomeRead& lookup_outcome) {
  platform::Console& console = env.console();
  platform::CursorPosition saved = console.cursor();
  if (saved.row == 24) saved.row = 25;  // row 24 carries the status lines
  FileNames names = request_and_reply_files(env);
  if (!request_file_readable(env, names)) {
    console.place_cursor(saved);  // the quiet end: nothing shown, nothing written
    return 0;
  }

  // From here a stop signal ends the run as an abort, at a point where no
  // reply is half written.
  env.catch_stop_signals();
  RunRecord record(env);
  record.saved_cursor = saved;
  Run run{env, {}, {}, record};
  int aborted = 0;  // the error number of the abort, for the exit status
  auto abort = [&](int number, const std::string& detail) {
    aborted = number;
    abort_run(record, number, detail);
  };
  // One run at a time: a second one waits here for the first to end. By
  // then the first has normally answered the request file and deleted it,
  // and the second ends quietly. A first one that does not end in time
  // (stopped with SIGSTOP, or hung) makes the second give up, keeping the
  // request file for the next run, so that whoever started it can go on.
  std::unique_ptr<platform::RunLock> lock;
  if (!handled([&] { lock = take_run_lock(env, names.request_file); }, abort)) {
    return abort_exit_status(env, aborted);
  }
  if (!lock) {
    console.place_cursor(saved);  // quiet but for the line on standard error
    return kLockWaitOverStatus;
  }
  names = request_and_reply_files(env);
  if (!request_file_readable(env, names)) {
    console.place_cursor(saved);
    return 0;
  }

  if (!handled([&] {
        run.values.request_file = names.request_file;
        run.values.reply_file = names.reply_file;
        run.values.signature_line = make_signature_line();
      }, abort)) {
    return abort_exit_status(env, aborted);
  }

  if (!handled([&] {
        run.setup = load_setup(env);
        show_start_status(run);
      }, [&](int, const std::string&) { report_setup_error(env); })) {
    return 0;
  }

  prepare_logs(run);
  bool ended_well = handled([&] {
    RequestFile requests(run, lookup);
    run_loop(run, requests);
    closing_sequence(run, requests, record);
  }, abort);
  // After the abort too: the silence may be what the sysop must know first.
  if (lookup_outcome) note_callbook_silence(env, lookup_outcome().requests_without_name());
  if (!ended_well) return abort_exit_status(env, aborted);
  return 0;
}

}  // namespace vandrel
