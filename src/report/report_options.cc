/*
 * Turns the command line into a `ReportOptions` in one pass from left to right, then refuses
 * combinations that contradict each other. Words that are not options collect as log names, and an
 * option given twice keeps its last value. Bad input leaves as a `UsageError`, whose message the
 * caller prints above `kUsage`.
 */
#include "report/report_options.h"

#include "report/calendar.h"

namespace vandrel::report {

const char* const kUsage =
    "usage: vandrel-report [--since DATE] [--until DATE] [--top N] [--setup FILE]\n"
    "                      [--no-calls] [--json] [--html FILE | --output FILE] [LOG...]\n"
    "Reports how the REQDIR service was used and what went wrong, from vandrel's\n"
    "activity logs and ERROR.LOG. Without LOG, the logs of the installation in\n"
    "the current folder are read: ERROR.LOG, VANDACT.LOG and their rotated copies\n"
    "(VANDACT.LOG.1, VANDACT.LOG.2.gz, ..., VANDACT.LOG-20261201.gz). LOG \"-\" is\n"
    "standard input; a LOG named ERROR.LOG* is read as an error log.\n"
    "  --since DATE   count requests from this day on (yyyy-mm-dd or mm-dd-yyyy)\n"
    "  --until DATE   count requests up to this day, inclusive\n"
    "  --top N        entries in each list of most seen (default 10)\n"
    "  --json         write the figures as JSON instead of text\n"
    "  --html FILE    write the report as a page to FILE\n"
    "  --output FILE  write the text or JSON to FILE instead of standard output\n"
    "  --setup FILE   the installation's setup file (default: VANDCONF.CFG here)\n"
    "  --no-calls     leave out call signs and the lines that may hold them\n"
    "  --help, --version\n";

namespace {

int64_t date_value(const std::string& option, const std::string& text) {
  std::optional<int64_t> day = parse_date(text);
  if (!day) throw UsageError{option + ": not a date: " + text};
  return *day;
}

// At most six digits are taken, so the value stays below 1000000 and cannot overflow. "25" gives
// 2, then 2 * 10 + 5 = 25; signs and blanks are refused, leading zeros pass.
size_t count_value(const std::string& option, const std::string& text) {
  size_t value = 0;
  if (text.empty() || text.size() > 6) throw UsageError{option + ": not a number: " + text};
  for (char c : text) {
    if (c < '0' || c > '9') throw UsageError{option + ": not a number: " + text};
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  if (value == 0) throw UsageError{option + ": must be 1 or more"};
  return value;
}

}  // namespace

ReportOptions read_options(const std::vector<std::string>& args) {
  ReportOptions options;
  bool only_files = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as a log name, and after "--" so does a word such as "--json".
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool inline_value = false;
    // Only the first "=" splits, so "--output=a=b" gives the name "--output" and the value "a=b".
    if (size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      inline_value = true;
    }
    // Taking the value from the next argument moves `i`, so the loop does not read that word again
    // as an option. Call it once for each option.
    auto take_value = [&]() {
      if (inline_value) return value;
      if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
      return args[++i];
    };
    if (name == "--since") {
      options.since = date_value(name, take_value());
    } else if (name == "--until") {
      options.until = date_value(name, take_value());
    } else if (name == "--top") {
      // Flags test `!inline_value`, so "--json=1" falls through to the unknown option below.
      options.top = count_value(name, take_value());
    } else if (name == "--json" && !inline_value) {
      options.json = true;
    } else if (name == "--html" || name == "--output" || name == "--setup") {
      std::string file = take_value();
      // An empty name in `ReportOptions` means "not given", so "--html=" would otherwise be
      // ignored in silence.
      if (file.empty()) throw UsageError{name + " needs a file name"};
      (name == "--html" ? options.html : name == "--output" ? options.output : options.setup) = file;
    } else if (name == "--no-calls" && !inline_value) {
      options.no_calls = true;
    } else if ((name == "--help" || name == "-h") && !inline_value) {
      options.help = true;
    } else if (name == "--version" && !inline_value) {
      options.version = true;
    } else {
      throw UsageError{"unknown option: " + arg};
    }
  }
  // Checked after the loop, so the order of the options does not matter.
  if (options.json && !options.html.empty())
    throw UsageError{"--json and --html cannot be given together"};
  if (!options.output.empty() && !options.html.empty())
    throw UsageError{"--output and --html cannot be given together"};
  if (options.since && options.until && *options.since > *options.until)
    throw UsageError{"--since is after --until"};
  return options;
}

}  // namespace vandrel::report
