// vandrel-report: how the REQDIR service was used, from vandrel's activity
// logs and ERROR.LOG, as text, JSON or a page. It only reads (the setup
// file to find the logs, the logs, and the areas' index files to tell
// which phrases find nothing) and writes only the report it is asked for.

#include <cstdio>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"
#include "report/calendar.h"
#include "report/folder_env.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/log_reading.h"
#include "report/replaced_file.h"
#include "report/report_data.h"
#include "report/report_options.h"
#include "report/text_report.h"
#include "report/unfound_phrases.h"
#include "setup/run_values.h"

namespace {

using namespace vandrel;
using namespace vandrel::report;

void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string error_text(const Error& e) {
  std::string text(error_condition(e.number()));
  if (!e.detail().empty()) text += ": " + e.detail();
  return text;
}

// "yyyy-mm-dd hh:mm:ss" and the day of the clock.
std::pair<std::string, int64_t> clock_now(platform::Env& env) {
  platform::ClockReading clock = env.now();
  std::optional<int64_t> today = parse_date(clock.date);
  return {(today ? iso_date(*today) : clock.date) + " " + clock.time, today.value_or(INT64_MAX)};
}

// The installation: the one of the setup file named, or the current folder's.
std::optional<Setup> find_setup(platform::Env& installation, const ReportOptions& options) {
  if (!options.setup.empty()) return load_setup(installation);
  return installation_setup(installation);
}

int run_report(platform::Env& env, const ReportOptions& options) {
  FolderEnv installation(env, options.setup.empty() ? std::string(kSetupFileName) : options.setup);
  std::vector<std::string> logs = without_repeats(options.files);
  std::optional<Setup> setup;
  InstallationLogs found;
  if (logs.empty()) {
    setup = find_setup(installation, options);
    if (!setup) {
      print(stderr, "vandrel-report: no log named, and no VANDCONF.CFG in this folder\n");
      return 1;
    }
    found = installation_logs(installation, *setup);
    if (found.paths.empty()) {
      print(stderr, "vandrel-report: the installation has no activity log yet\n");
      return 1;
    }
  } else {
    // Named logs need no installation; one in this folder (or named) only
    // lends its areas and index files.
    try {
      setup = find_setup(installation, options);
    } catch (const Error&) {
      if (!options.setup.empty()) throw;
    }
  }
  const auto [generated_at, today] = clock_now(env);
  UsageFigures figures(options.since.value_or(INT64_MIN), options.until.value_or(INT64_MAX), today);
  figures.warnings = found.warnings;
  if (options.files.empty()) {
    for (const std::string& log : found.paths) read_log(installation, log, figures);
  } else {
    for (const std::string& log : logs) read_log(env, log, figures);
  }
  ReportData data = settle_report(figures, options.top, options.since, options.until);
  data.generated_at = generated_at;
  data.no_calls = options.no_calls;
  if (setup) {
    data.unfound_phrases = unfound_phrases(installation, *setup, figures.phrases, options.top);
    data.areas_known = true;
    data.areas = area_rows(setup->directories, figures);
  }

  int status = 0;
  for (const std::string& warning : data.warnings) print(stderr, "vandrel-report: " + warning + "\n");
  for (const FileSummary& file : data.files) {
    if (!file.problem.empty()) {
      print(stderr, "vandrel-report: " + file.path + ": " + file.problem + "\n");
      status = 1;
    }
  }
  const std::string& file = options.html.empty() ? options.output : options.html;
  if (!file.empty()) {
    try {
      write_replacing(env, file,
                      !options.html.empty() ? html_report(data)
                      : options.json        ? json_report(data)
                                            : text_report(data, options.top));
    } catch (const Error& e) {
      print(stderr, "vandrel-report: " + file + ": " + std::string(error_condition(e.number())) +
                        "; the report was not written\n");
      return 1;
    }
  } else {
    print(stdout, options.json ? json_report(data) : text_report(data, options.top));
    // A report that did not reach its file (a full disk) is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      print(stderr, "vandrel-report: the report could not be written\n");
      return 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ReportOptions options;
  try {
    options = read_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    print(stderr, "vandrel-report: " + e.message + "\n" + kUsage);
    return 2;
  }
  if (options.help) {
    print(stdout, kUsage);
    return 0;
  }
  if (options.version) {
    print(stdout, "vandrel-report (" + std::string(kProgramTitle) + ")\n");
    return 0;
  }
  try {
    auto env = platform::make_host_env(argc, argv);
    return run_report(*env, options);
  } catch (const Error& e) {
    print(stderr, "vandrel-report: " + error_text(e) + "\n");
  } catch (const std::bad_alloc&) {
    print(stderr, "vandrel-report: out of memory\n");
  }
  return 1;
}
