/*
 * Writes the records in ERROR.LOG and the console messages for an aborted run, a repaired reply
 * file, a silent callbook and a missing setup file. Apart from the setup error, the output is done
 * in steps that swallow exceptions, so a failure costs its own step and the caller goes on.
 */
#include "run/error_log.h"

#include "platform/error.h"
#include "intake/activity_log.h"
#include "base/line_writer.h"

namespace vandrel {
namespace {

// Runs one step of the abort; a step that fails is skipped.
template <typename Step>
void try_step(Step step) {
  // Catches any exception type, not just the program's own errors, since one that escaped would
  // cut off the steps that follow.
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

std::string error_message_for(int number, std::string_view detail) {
  switch (number) {
    // This is the one case that uses `detail`: "SIGTERM" gives "Stopped by SIGTERM", an empty one
    // "Stopped by a signal".
    case kStoppedBySignal: return "Stopped by " + std::string(detail.empty() ? "a signal" : detail);
    case kOutOfStringSpace: return "System out of STRING SPACE";
    case kBadFileName: return "(Fatal error) Check for trailing\\ in vandhome_dir = & rerun Vandset.EXE";
    case kPathNotFound: return "Path not found, run Vandset.EXE & check your installation";
    case kFileNotFound: return "File not found, system can't find requested Filename.ext";
    case kOutOfMemory: return "Out of memory error ! try & re-configure system or lower tasks ";
    default: return "Check ERROR.DOC or, Contact Tamsk with this number > " + std::to_string(number);
  }
}

void abort_run(const RunRecord& record, int number, std::string_view detail) {
  platform::Console& console = record.env.console();
  const std::string message = error_message_for(number, detail);
  try_step([&] { console.bell(); });
  // The log has an outer step of its own: if it cannot be opened, the record is lost but the
  // console messages below are still tried.
  try_step([&] {
    LineWriter out = append_lines(record.env, "ERROR.LOG");
    // Each line is a nested step, so one that fails is left out and the remaining lines and the
    // close still follow.
    try_step([&] { out.write_line("*** Vandrel *** Execution error )"); });
    try_step([&] { out.write_line("Type of error > " + message); });
    try_step([&] { out.write_line("  Subject > " + std::string(record.last_subject())); });
    try_step([&] { out.write_line(record.activity_record()); });
    try_step([&] { out.write_line(kRuleLine); });
    out.close();
  });
  try_step([&] { console.write("", true); });
  try_step([&] { console.write("*** Vandrel ***  Execution ERROR, program aborting ", true); });
  try_step([&] { console.write("Type of error > " + message, false); });
  // Comes last because the console writes above move the cursor.
  try_step([&] { console.place_cursor(record.saved_cursor); });
}

void log_repair(platform::Env& env, std::string_view file, std::string_view what) {
  // Unlike in the abort, a single step covers the whole record, so the first error drops the lines
  // after it. The clock is read first, so a failure there comes before the log is opened.
  try_step([&] {
    platform::ClockReading clock = env.now();
    LineWriter out = append_lines(env, "ERROR.LOG");
    out.write_line("*** Vandrel *** Repair of a reply file )");
    out.write_line("File > " + std::string(file));
    out.write_line("Repair > " + std::string(what));
    out.write_line("Date > " + clock.date + " " + clock.time);
    out.write_line(kRuleLine);
    out.close();
  });
}

void note_callbook_silence(platform::Env& env, size_t requests_without_name) {
  if (requests_without_name == 0) return;
  const std::string count = std::to_string(requests_without_name);
  try_step([&] {
    platform::ClockReading clock = env.now();
    LineWriter out = append_lines(env, "ERROR.LOG");
    out.write_line("*** Vandrel *** Callbook not answering )");
    out.write_line("Requests without a name > " + count);
    out.write_line("Date > " + clock.date + " " + clock.time);
    out.write_line(kRuleLine);
    out.close();
  });
  // A step apart from the log's, so the console line is tried even when the record could not be
  // written.
  try_step([&] {
    env.console().write("SRV>:Callbook not answering, " + count +
                                (requests_without_name == 1 ? " request" : " requests") +
                                " without a name (see ERROR.LOG)",
                            true);
  });
}

void report_setup_error(platform::Env& env) {
  platform::Console& console = env.console();
  // No step guards these calls, so an exception from the console reaches the caller.
  console.bell();
  console.write("*** Vandrel ERROR *** Can't find setup file, have you run Vandset.EXE ? ", true);
}

}  // namespace vandrel
