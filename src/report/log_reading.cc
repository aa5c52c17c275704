/*
 * Finds the logs of an installation and reads logs into the usage figures. The setup gives the
 * home folder, the names found there and in the current folder give a list of paths, and a path's
 * file name decides whether it is read as an error log or as an activity log. The figures are
 * shared between logs and keep running totals, so a log's own counts are differences. An error
 * while opening or reading ends that log alone and becomes a text in its summary.
 */
#include "report/log_reading.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/text.h"
#include "platform/error.h"
#include "report/bounded_lines.h"
#include "report/calendar.h"
#include "report/compressed_input.h"
#include "report/standard_input.h"

namespace vandrel::report {
namespace {

constexpr std::string_view kActivityLog = "VANDACT.LOG";
constexpr std::string_view kErrorLog = "ERROR.LOG";
constexpr std::string_view kStandardInput = "-";
// open_log raises this text and problem_text compares with it, so both must use the one constant.
constexpr std::string_view kFolderProblem = "a folder, not a log";

std::string_view file_name(std::string_view path) {
  size_t slash = path.find_last_of("/\\:");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The error's condition and what it adds to the path the summary names.
// The inflater's own words say what is wrong with compressed data better
// than the condition of its number.
std::string problem_text(const Error& e, std::string_view path) {
  // The path is cut first, then the colon: "logs: a folder, not a log" leaves "a folder, not a
  // log", which is returned without the condition.
  std::string_view detail = e.detail();
  if (detail.starts_with(path)) detail.remove_prefix(path.size());
  if (detail.starts_with(": ")) detail.remove_prefix(2);
  if (detail.starts_with(kCompressedDataProblem) || detail == kFolderProblem)
    return std::string(detail);
  std::string text(error_condition(e.number()));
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

std::unique_ptr<platform::InputFile> open_log(platform::Env& env, std::string_view path) {
  if (path == kStandardInput) return standard_input();
  if (env.path_kind(path) == platform::PathKind::kFolder)
    throw Error(kPathFileAccessError, std::string(path) + ": " + std::string(kFolderProblem));
  return env.open_read(path);
}

// line_number belongs to the caller, so the count survives an error raised by next. The record's
// fields are views into the line and must be used before the next one is read.
void read_activity_lines(BoundedLineReader& in, const std::string& path, UsageFigures& figures,
                         uint64_t& line_number) {
  BoundedLine line;
  LogRecord record;
  while (in.next(line)) {
    ++line_number;
    // A cut line lacks its end, where the outcome stands, so it is odd without being parsed.
    switch (line.cut() ? LineKind::kOdd : read_log_line(line.text, record)) {
      case LineKind::kRecord: {
        int64_t day = day_number(record.year, record.month, record.day);
        // A record outside the dates asked is dropped before the next check; an implausible date
        // within them is noted and the record is still added.
        if (!figures.wanted(day)) break;
        if (!figures.plausible(day)) figures.add_implausible(path, line_number, day);
        figures.add(record, day);
        break;
      }
      case LineKind::kOdd:
        figures.add_odd_line(path, line_number, line.text, line.length);
        break;
      case LineKind::kFrame:
        break;
    }
  }
}

// Numbered and dated copies of `name` among the names of its folder.
struct Rotation {
  std::map<uint64_t, std::vector<std::string>> numbered;  // by number
  std::vector<std::string> dated;                          // in byte order: oldest first
};

// At most nine digits are accepted, so std::stoull cannot overflow on the number.
bool all_digits(std::string_view text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// base must be in upper case, as the start of each name is upper-cased to compare. With
// VANDACT.LOG, vandact.log.2.gz leaves .2.gz, then .2, and is filed under 2;
// VANDACT.LOG-20261201.gz leaves -20261201 and is dated. The log itself and number 0 are passed
// over. Names keep their order, so the dated copies rely on a list in byte order.
Rotation rotation_of(const std::vector<std::string>& names, std::string_view base) {
  Rotation rotation;
  for (const std::string& name : names) {
    if (name.size() <= base.size() || text::to_upper(name.substr(0, base.size())) != base) continue;
    std::string_view rest = std::string_view(name).substr(base.size());
    std::string_view stem = rest.ends_with(".gz") ? rest.substr(0, rest.size() - 3) : rest;
    if (stem.starts_with('.') && all_digits(stem.substr(1))) {
      uint64_t number = std::stoull(std::string(stem.substr(1)));
      if (number > 0) rotation.numbered[number].push_back(name);
    } else if (stem.starts_with('-') && stem.size() > 1 && stem[1] >= '0' && stem[1] <= '9') {
      rotation.dated.push_back(name);
    }
  }
  return rotation;
}

// The copies of the log `current` (folder and name), oldest first, then
// `current` itself when it is there.
void add_rotated(platform::Env& env, std::string_view folder, std::string_view name,
                 InstallationLogs& logs) {
  const std::string base = text::to_upper(name);
  Rotation rotation = rotation_of(env.folder_file_names(folder), base);
  // The folder is joined as it stands, so it must be empty or end in a separator.
  const std::string shown = std::string(folder) + std::string(name);
  uint64_t expected = 1;
  for (const auto& [number, files] : rotation.numbered) {
    // With copies 1 and 4, expected is 2 on reaching 4, and the warning names .2 to .3; with 1 and
    // 3 it names .2 alone.
    if (number > expected) {
      std::string gap = shown + "." + std::to_string(expected);
      if (number - 1 > expected) gap += " to ." + std::to_string(number - 1);
      logs.warnings.push_back(gap + ": missing from the rotation; the older logs are read");
    }
    expected = number + 1;
  }
  // The map rises by number and a higher number is an older copy, hence the walk from its end.
  for (auto it = rotation.numbered.rbegin(); it != rotation.numbered.rend(); ++it)
    for (const std::string& file : it->second) logs.paths.push_back(std::string(folder) + file);
  if (!rotation.dated.empty()) {
    std::string warning = std::string(folder) + rotation.dated.front();
    if (rotation.dated.size() > 1)
      warning += " and " + std::to_string(rotation.dated.size() - 1) + " more";
    logs.warnings.push_back(warning + ": rotated under dated names; read as well");
    for (const std::string& file : rotation.dated) logs.paths.push_back(std::string(folder) + file);
  }
  if (present(env, shown)) logs.paths.push_back(shown);
}

// The path as written without its no-op parts ("./", doubled separators),
// so that one file named twice is known by one text.
std::string plain_path(std::string_view path) {
  std::string out;
  size_t at = 0;
  while (at < path.size()) {
    size_t end = path.find_first_of("/\\", at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    // An empty part is kept at the very start, so /logs and logs stay different. ./logs//a.log
    // becomes logs/a.log, and a backslash becomes a slash.
    if (part != "." && !(part.empty() && at > 0)) {
      out += part;
      if (end < path.size()) out += '/';
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

bool is_error_log(std::string_view path) {
  std::string name = text::to_upper(file_name(path));
  // Past the first test the name is longer than kErrorLog, so the index is in range. ERROR.LOG.1
  // passes, ERROR.LOGS does not.
  return name == kErrorLog || (name.starts_with(kErrorLog) &&
                               (name[kErrorLog.size()] == '.' || name[kErrorLog.size()] == '-'));
}

void read_log(platform::Env& env, std::string_view path, UsageFigures& figures) {
  FileSummary summary;
  summary.path = std::string(path);
  summary.error_log = is_error_log(path);
  // The totals run on from log to log: with 100 records before and 130 after, this one had 30.
  const uint64_t records_before = figures.records;
  const uint64_t odd_before = figures.odd_lines;
  uint64_t line_number = 0;
  ErrorLogReader errors(figures.errors, figures.first_day(), figures.last_day());
  try {
    BoundedLineReader in(decompressing(open_log(env, path), summary.path));
    if (summary.error_log) {
      figures.errors.read_any = true;
      BoundedLine line;
      while (in.next(line)) {
        ++line_number;
        errors.line(line.text);
      }
    } else {
      read_activity_lines(in, summary.path, figures, line_number);
    }
  } catch (const Error& e) {
    summary.problem = problem_text(e, summary.path);
    if (line_number > 0) summary.problem += " after line " + std::to_string(line_number);
  }
  // Runs after a failure too, as it stands outside the try, and before the reader is asked for its
  // records.
  errors.end();
  summary.records = summary.error_log ? errors.records() : figures.records - records_before;
  summary.odd_lines = figures.odd_lines - odd_before;
  figures.files.push_back(std::move(summary));
}

std::optional<Setup> installation_setup(platform::Env& env) {
  try {
    // Opened just to tell a missing setup file, which is an answer, from other errors, which go on
    // to the caller.
    env.open_read(kSetupFileName);
  } catch (const Error& e) {
    if (e.number() == kFileNotFound) return std::nullopt;
    throw;
  }
  return load_setup(env);
}

InstallationLogs installation_logs(platform::Env& env, const Setup& setup) {
  InstallationLogs logs;
  add_rotated(env, "", kErrorLog, logs);
  const size_t error_logs = logs.paths.size();
  add_rotated(env, setup.vandhome_dir, kActivityLog, logs);
  // ERROR.LOG alone is no installation's activity yet.
  if (logs.paths.size() == error_logs) logs.paths.clear();
  return logs;
}

std::vector<std::string> without_repeats(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (const std::string& path : paths)
    if (seen.insert(plain_path(path)).second) kept.push_back(path);
  return kept;
}

}  // namespace vandrel::report
