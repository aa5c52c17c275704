#include "intake/activity_log.h"

#include "platform/error.h"
#include "base/line_reader.h"
#include "base/line_writer.h"
#include "base/numbers.h"

namespace vandrel {
namespace {

struct LogFile {
  std::string_view name;
  std::string_view title;  // subject line of the header
};

constexpr LogFile kInputLog{"INPUT.TXT", "INPUT log >"};
constexpr LogFile kActivityLog{"VANDACT.LOG", "VANDACT log >"};

std::string log_path(const Run& run, const LogFile& log) {
  return run.setup.vandhome_dir + std::string(log.name);
}

void create_log(Run& run, const LogFile& log, std::string_view sender) {
  platform::ClockReading clock = run.env.now();
  LineWriter out = create_lines(run.env, log_path(run, log));
  out.write_line("SP " + run.setup.bbs_call + " < " + std::string(sender));
  out.write_line(std::string(log.title) + clock.date + " " + clock.time);
  out.write_line("");
  out.close();
}

// The logs are only ever appended to: a log the run's user may write but
// not read is there all the same, and is neither emptied by a new header at
// the start nor taken for an error at the end. Its length is all either
// step needs, and that asks for no right to read it.
void prepare_log(Run& run, const LogFile& log, std::string_view sender) {
  try {
    run.env.file_length(log_path(run, log));
  } catch (const Error&) {
    create_log(run, log, sender);
  }
}

void prune_log(Run& run, const LogFile& log) {
  std::string path = log_path(run, log);
  if (run.env.file_length(path) < 60) run.env.remove_file(path);
}

std::string memory_figure(Run& run) {
  return numbers::format_whole(static_cast<int64_t>(run.env.free_memory()));
}

}  // namespace

void prepare_logs(Run& run) {
  prepare_log(run, kInputLog, run.setup.bbs_call);
  prepare_log(run, kActivityLog, run.setup.reply_from);
}

std::string compose_activity_record(const platform::ClockReading& clock,
                                    std::string_view return_address, std::string_view subject,
                                    std::string_view status) {
  std::string record = clock.date + " " + clock.time + "  ";
  record += return_address;
  record += ' ';
  record += subject;
  record += " ** ";
  record += status;
  record += " **";
  return record;
}

void log_request(Run& run, std::string_view return_address, std::string_view subject,
                 std::string_view status) {
  std::string record = compose_activity_record(run.env.now(), return_address, subject, status);
  LineWriter out = append_lines(run.env, log_path(run, kActivityLog));
  out.write_line(record);
  out.write_line(kRuleLine);
  out.close();
  record.append(40, ' ');
  run.record.request_logged(record);
  run.env.console().status_line("SRV>:" + record.substr(0, 74));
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
