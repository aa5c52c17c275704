#include "intake/activity_log.h"

#include <algorithm>

#include "platform/error.h"
#include "base/line_reader.h"
#include "base/line_writer.h"
#include "base/numbers.h"
#include "reply/message_form.h"

namespace vandrel {
namespace {

struct LogFile {
  std::string_view name;
  std::string_view title;      // subject line of the header
  std::string Setup::*sender;  // the sender in its header line
};

// The blanks after the record on the status row and in the error log's copy.
constexpr size_t kStatusBlanks = 40;

constexpr LogFile kInputLog{"INPUT.TXT", "INPUT log >", &Setup::bbs_call};
constexpr LogFile kActivityLog{"VANDACT.LOG", "VANDACT log >", &Setup::reply_from};

std::string log_path(const Run& run, const LogFile& log) {
  return run.setup.vandhome_dir + std::string(log.name);
}

void write_header(Run& run, LineWriter& out, const LogFile& log) {
  platform::ClockReading clock = run.env.now();
  out.write_line(message_form::header_line(run.setup.bbs_call, run.setup.*log.sender));
  out.write_line(std::string(log.title) + clock.date + " " + clock.time);
  out.write_line("");
}

void create_log(Run& run, const LogFile& log) {
  LineWriter out = create_lines(run.env, log_path(run, log));
  write_header(run, out, log);
  out.close();
}

// The logs are only ever appended to: a log the run's user may write but
// not read is there all the same, and is neither emptied by a new header at
// the start nor taken for an error at the end. Its length is all either
// step needs, and that asks for no right to read it.
void prepare_log(Run& run, const LogFile& log) {
  try {
    run.env.file_length(log_path(run, log));
  } catch (const Error&) {
    create_log(run, log);
  }
}

// A log that another program renamed or removed while the run went on (a
// log rotation) has nothing to prune: it is no error of the run, which has
// answered every request by now.
void prune_log(Run& run, const LogFile& log) {
  std::string path = log_path(run, log);
  try {
    if (run.env.file_length(path) < 60) run.env.remove_file(path);
  } catch (const Error& e) {
    if (e.number() != kFileNotFound) throw;
  }
}

std::string memory_figure(Run& run) {
  return numbers::format_whole(static_cast<int64_t>(run.env.free_memory()));
}

}  // namespace

void prepare_logs(Run& run) {
  prepare_log(run, kInputLog);
  prepare_log(run, kActivityLog);
}

void compose_activity_record(std::string& record, const platform::ClockReading& clock,
                             std::string_view return_address, std::string_view subject,
                             std::string_view status) {
  record.clear();
  // Room for what `log_request` adds: the line ends, the rule line and the
  // blanks of the status row.
  record.reserve(clock.date.size() + clock.time.size() + return_address.size() + subject.size() +
                 status.size() + 11 + kRuleLine.size() + 4 + kStatusBlanks);
  record += clock.date;
  record += ' ';
  record += clock.time;
  record += "  ";
  record += return_address;
  record += ' ';
  record += subject;
  record += " ** ";
  record += status;
  record += " **";
}

void log_request(Run& run, std::string_view return_address, std::string_view subject,
                 std::string_view status) {
  // The record and the log's path are made in room kept from request to
  // request: the run logs one request after another on this thread.
  thread_local std::string record;
  thread_local std::string path;
  compose_activity_record(record, run.env.now(), return_address, subject, status);
  path.assign(run.setup.vandhome_dir).append(kActivityLog.name);
  std::unique_ptr<platform::OutputFile> file = run.env.open_append(path);
  // Empty at the open: made by it, after a log rotation took the log away
  // during the run (or left an empty file in its place); the log starts
  // with its header as always.
  bool made_now = file->length_at_open() == uint64_t{0};
  if (made_now) {
    LineWriter out(std::move(file));
    write_header(run, out, kActivityLog);
    out.write_line(record);
    out.write_line(kRuleLine);
    out.close();
  } else {
    // The record and its rule line in one write, from the record's own room.
    size_t record_size = record.size();
    record.append("\r\n").append(kRuleLine).append("\r\n");
    file->write(record);
    file->close();
    record.resize(record_size);
  }
  record.append(kStatusBlanks, ' ');
  run.record.request_logged(record);
  constexpr std::string_view kRowStart = "SRV>:";
  char row[kRowStart.size() + 74];
  size_t shown = std::min<size_t>(record.size(), 74);
  kRowStart.copy(row, kRowStart.size());
  record.copy(row + kRowStart.size(), shown);
  run.env.console().status_line(std::string_view(row, kRowStart.size() + shown));
}

void show_start_status(Run& run) {
  std::string line = "SRV>:" + run.values.program_title + " processing begun, Mem =" +
                     memory_figure(run);
  line.resize(79, ' ');
  run.env.console().status_line(line);
}

void show_end_status(Run& run) {
  std::string line = "SRV>:" + run.values.program_title + " processing ended  , Mem =" +
                     memory_figure(run) + std::string(27, ' ');
  if (line.size() > 80) line.resize(80);
  run.env.console().status_line(line);
}

void prune_logs(Run& run) {
  prune_log(run, kInputLog);
  prune_log(run, kActivityLog);
}

}  // namespace vandrel
