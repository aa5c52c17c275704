#pragma once
// What the run does when it must stop: the abort of the run-wide handler,
// with its record in ERROR.LOG (current folder), and the setup error.

#include <string>

#include "platform/env.h"
#include "run/run_record.h"

namespace vandrel {

/// The message the run-wide handler shows for an error number; `detail`
/// names the signal of a stop (kStoppedBySignal).
std::string error_message_for(int number, std::string_view detail = {});

/// The abort: the bell, the five-line record appended to ERROR.LOG, the
/// abort message on the console and the cursor put back. Every error on the
/// way is passed over, so the abort always comes to its end.
void abort_run(const RunRecord& record, int number, std::string_view detail = {});

/// Records in ERROR.LOG that the end of the reply or hold file `file` was
/// mended (`what` says how, with the bytes it took), in a five-line record
/// of its own. Errors on the way are passed over: a repair that cannot be
/// recorded has still been made.
void log_repair(platform::Env& env, std::string_view file, std::string_view what);

/// The notice of a callsign database program that fell silent in the run
/// (it stopped answering, or was there and never answered): a four-line
/// record in ERROR.LOG with the
/// number of requests that went without a name because of it, and one line
/// on the console. Nothing when that number is 0. Errors on the way are
/// passed over, as for the repair record.
void note_callbook_silence(platform::Env& env, size_t requests_without_name);

/// The setup error: the bell and the message that the setup file cannot be
/// found. The cursor is not put back and nothing is logged.
void report_setup_error(platform::Env& env);

}  // namespace vandrel
