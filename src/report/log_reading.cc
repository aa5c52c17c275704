/*
 * Counts activity logs into figures shared by all logs of a report, and works out which logs an
 * installation has. Without named logs a caller loads the setup first, then asks for the log list,
 * then reads each log. An Error while reading ends that log alone and goes into its summary, while
 * a setup that fails to load reaches the caller.
 */
#include "report/log_reading.h"

#include "platform/error.h"
#include "report/calendar.h"
#include "report/compressed_input.h"
#include "base/line_reader.h"

namespace vandrel::report {
namespace {

constexpr std::string_view kActivityLog = "VANDACT.LOG";

// The error's condition and what it adds to the path the summary names.
std::string problem_text(const Error& e, std::string_view path) {
  std::string text(error_condition(e.number()));
  std::string_view detail = e.detail();
  // The path is shown in front of the problem already, so a detail of "A.LOG: denied" for A.LOG is
  // cut to "denied".
  if (detail.starts_with(path)) detail.remove_prefix(path.size());
  if (detail.starts_with(": ")) detail.remove_prefix(2);
  if (!detail.empty()) text += ": " + std::string(detail);
  return text;
}

// Whether a file can be opened; a missing one is an answer, any other
// failure is left to the reading, which reports it.
bool present(platform::Env& env, const std::string& path) {
  try {
    env.open_read(path);
    return true;
  } catch (const Error& e) {
    return e.number() != kFileNotFound && e.number() != kPathNotFound;
  }
}

}  // namespace

void read_log(platform::Env& env, std::string_view path, UsageFigures& figures) {
  FileSummary summary;
  summary.path = std::string(path);
  // The figures carry over from logs read earlier, so this log's share is a difference: 120 before
  // and 150 after make 30.
  const uint64_t records_before = figures.records;
  const uint64_t odd_before = figures.odd_lines;
  uint64_t line_number = 0;
  try {
    LineReader in(decompressing(env.open_read(path), summary.path));
    LogRecord record;
    while (!in.at_end()) {
      std::string_view line = in.read_line();
      ++line_number;
      switch (read_log_line(line, record)) {
        case LineKind::kRecord: {
          int64_t day = day_number(record.year, record.month, record.day);
          if (figures.wanted(day)) figures.add(record, day);
          break;
        }
        case LineKind::kOdd:
          figures.add_odd_line(summary.path, line_number, line);
          break;
        case LineKind::kFrame:
          break;
      }
    }
  } catch (const Error& e) {
    summary.problem = problem_text(e, summary.path);
    if (line_number > 0) summary.problem += " after line " + std::to_string(line_number);
  }
  summary.records = figures.records - records_before;
  summary.odd_lines = figures.odd_lines - odd_before;
  figures.files.push_back(std::move(summary));
}

std::optional<Setup> installation_setup(platform::Env& env) {
  try {
    env.open_read(kSetupFileName);
  } catch (const Error& e) {
    if (e.number() == kFileNotFound) return std::nullopt;
    throw;
  }
  return load_setup(env);
}

std::vector<std::string> installation_logs(platform::Env& env, const Setup& setup) {
  std::string current = setup.vandhome_dir + std::string(kActivityLog);
  std::vector<std::string> rotated;
  // Numbering ends at the first gap: with .1, .2.gz and .4 present, .4 is left out. Where both
  // forms of a number exist, the plain one is taken.
  for (int n = 1;; ++n) {
    std::string name = current + "." + std::to_string(n);
    if (present(env, name)) {
      rotated.push_back(name);
    } else if (present(env, name + ".gz")) {
      rotated.push_back(name + ".gz");
    } else {
      break;
    }
  }
  // A higher number is an older log, so the list is turned round and the current log goes last.
  std::vector<std::string> logs(rotated.rbegin(), rotated.rend());
  if (present(env, current)) logs.push_back(current);
  return logs;
}

}  // namespace vandrel::report
