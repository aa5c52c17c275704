#include "run/program.h"

#include <new>

#include "intake/run_loop.h"
#include "platform/error.h"
#include "intake/activity_log.h"
#include "run/command_line.h"
#include "run/error_log.h"
#include "setup/setup_file.h"

namespace vandrel {
namespace {

// Runs `stretch` under a handler: numbered errors and exhausted memory
// (error 7) go to `on_error` with their number; returns whether it ended well.
template <typename Stretch, typename OnError>
bool handled(Stretch stretch, OnError on_error) {
  int number = 0;
  try {
    stretch();
    return true;
  } catch (const Error& e) {
    number = e.number();
  } catch (const std::bad_alloc&) {
    number = kOutOfMemory;
  }
  on_error(number);
  return false;
}

FileNames request_and_reply_files(platform::Env& env) {
  FileNames names = file_names_from_tail(env.command_tail());
  // A missing NAME.IN falls back to NAME.
  std::string& request = names.request_file;
  if (request.size() > 3 && !env.file_exists(request)) request.resize(request.size() - 3);
  return names;
}

void closing_sequence(Run& run) {
  show_end_status(run);
  run.env.console().place_cursor(run.values.saved_cursor);
  // The request file is the only copy of the requests until their replies
  // are on stable storage: a power cut after the deletion must not lose both.
  run.env.sync_written_files();
  run.env.remove_file(run.values.request_file);
  prune_logs(run);
  run.env.console().place_cursor(run.values.saved_cursor);
}

}  // namespace

int run_program(platform::Env& env, const NameLookup& lookup) {
  platform::Console& console = env.console();
  platform::CursorPosition saved = console.cursor();
  if (saved.row == 24) saved.row = 25;  // row 24 carries the status lines
  FileNames names = request_and_reply_files(env);

  bool readable = handled([&] { env.open_read(names.request_file); }, [](int) {});
  if (!readable) {
    console.place_cursor(saved);  // the quiet end: nothing shown, nothing written
    return 0;
  }

  Run run{env, {}, {}};
  auto abort = [&](int number) { abort_run(run, number); };
  if (!handled([&] {
        run.values.saved_cursor = saved;
        run.values.request_file = names.request_file;
        run.values.reply_file = names.reply_file;
        run.values.signature_line = make_signature_line();
        run.values.request_status = "OK";
      }, abort)) {
    return 0;
  }

  if (!handled([&] {
        run.setup = load_setup(env);
        show_start_status(run);
      }, [&](int) { report_setup_error(env); })) {
    return 0;
  }

  prepare_logs(run);
  handled([&] {
    run_loop(run, lookup);
    closing_sequence(run);
  }, abort);
  return 0;
}

}  // namespace vandrel
