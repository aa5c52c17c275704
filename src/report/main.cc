// vandrel-report: how the REQDIR service was used, from vandrel's activity
// logs, as text, JSON or a page. It only reads: the setup file to find the
// logs, the logs, and the areas' index files to tell which phrases find
// nothing.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/log_reading.h"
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

int run_report(platform::Env& env, const ReportOptions& options) {
  std::vector<std::string> logs = options.files;
  std::optional<Setup> setup;
  if (logs.empty()) {
    setup = installation_setup(env);
    if (!setup) {
      print(stderr, "vandrel-report: no log named, and no VANDCONF.CFG in this folder\n");
      return 1;
    }
    logs = installation_logs(env, *setup);
    if (logs.empty()) {
      print(stderr, "vandrel-report: the installation has no activity log yet\n");
      return 1;
    }
  } else {
    // Named logs need no installation; one in this folder only lends its
    // index files to the phrase check.
    try {
      setup = installation_setup(env);
    } catch (const Error&) {
    }
  }
  UsageFigures figures(options.since.value_or(INT64_MIN), options.until.value_or(INT64_MAX));
  for (const std::string& log : logs) read_log(env, log, figures);
  ReportData data = settle_report(figures, options.top, options.since, options.until);
  if (setup) data.unfound_phrases = unfound_phrases(env, *setup, figures.phrases, options.top);

  int status = 0;
  for (const FileSummary& file : data.files) {
    if (!file.problem.empty()) {
      print(stderr, "vandrel-report: " + file.path + ": " + file.problem + "\n");
      status = 1;
    }
  }
  if (!options.html.empty()) {
    auto page = env.open_create(options.html);
    page->write(html_report(data));
    page->close();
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
