#include "run/setup_check.h"

#include <cmath>
#include <optional>

#include "platform/error.h"
#include "base/line_reader.h"
#include "base/numbers.h"
#include "base/text.h"

namespace vandrel {
namespace {

constexpr std::string_view kAreaLayout = " (an area line is \"~ NAME ~ PATH ~ Description\")";

std::string why(const Error& e) {
  return " (error " + std::to_string(e.number()) + ": " +
         std::string(error_condition(e.number())) + ")";
}

void add_fault(CheckedSetup& checked, int line, const std::string& what) {
  checked.faults.push_back({line, setup_line_prefix(line) + what});
}

// The setup file line by line, counting the lines handed out.
class NumberedLines {
 public:
  explicit NumberedLines(LineReader in) : in_(std::move(in)) {}

  /// The next line, or nothing at the end of the file.
  std::optional<std::string> next() {
    if (in_.at_end()) return std::nullopt;
    std::string line(in_.read_line());
    ++number_;
    return line;
  }
  /// The number of the line handed out last.
  int number() const { return number_; }

 private:
  LineReader in_;
  int number_ = 0;
};

// The number on a line by the program's number rule; a number too large for
// the rule is a fault, and reads as 0 here.
numbers::Number read_number(const std::string& line, int number, CheckedSetup& checked) {
  try {
    return numbers::parse_number(line);
  } catch (const Error& e) {
    add_fault(checked, number, "the number cannot be read" + why(e));
    return 0;
  }
}

std::string_view fault_text(DirectoryLineFault fault) {
  switch (fault) {
    case DirectoryLineFault::kNoBlankAfterName: return "no blank after the area name";
    case DirectoryLineFault::kNoBlankAfterPath: return "no blank after the path";
    case DirectoryLineFault::kShortAfterPath:
      return "fewer than two characters after the blank that ends the path";
    case DirectoryLineFault::kNone: break;
  }
  return "";
}

void check_area_line(const std::string& line, int number, CheckedSetup& checked) {
  CheckedArea area{{}, number};
  DirectoryLineFault fault = try_cut_directory_line(line, area.entry);
  if (fault == DirectoryLineFault::kNone) {
    checked.areas.push_back(std::move(area));
  } else {
    std::string what = line.empty() ? "empty" : std::string(fault_text(fault));
    add_fault(checked, number, what + std::string(kAreaLayout));
  }
}

void read_areas(NumberedLines& lines, numbers::Number count, CheckedSetup& checked) {
  // Start-up reads as many area lines as the whole part of the count.
  double asked = count < 1 ? 0 : std::floor(count);
  std::string areas = numbers::format_trimmed(static_cast<numbers::Number>(asked)) +
                      (asked == 1 ? " area" : " areas");
  std::string gives = "line 13 gives " + areas;
  if (asked > kMaxDirectories) {
    add_fault(checked, kAreaCountLine,
              areas + "; at most " + std::to_string(kMaxDirectories) + " are allowed");
  }
  for (int i = 1; i <= asked && i <= kMaxDirectories; ++i) {
    std::optional<std::string> line = lines.next();
    if (!line) {
      add_fault(checked, lines.number() + 1, "missing (the file ends there; " + gives + ")");
      return;
    }
    check_area_line(*line, lines.number(), checked);
  }
  if (asked > kMaxDirectories) return;
  // An area added below the others without raising the count is never read.
  while (std::optional<std::string> line = lines.next()) {
    if (text::trim_blanks(*line).empty()) continue;
    add_fault(checked, lines.number(), "never read (" + gives + ")");
    return;
  }
}

void read_setup(NumberedLines& lines, CheckedSetup& checked) {
  std::string settings[kAreaCountLine + 1];
  for (int number = 1; number <= kAreaCountLine; ++number) {
    std::optional<std::string> line = lines.next();
    if (!line) {
      add_fault(checked, number, "missing (the file ends there; lines 1 to 13 are needed)");
      return;
    }
    settings[number] = std::move(*line);
  }
  Setup& setup = checked.setup;
  setup.reply_from = settings[1];
  setup.bbs_call = settings[2];
  numbers::Number max_file_size = read_number(settings[9], 9, checked);
  numbers::Number default_part_size = read_number(settings[10], 10, checked);
  setup.max_file_size = max_file_size <= 500 ? 500 : max_file_size;
  setup.default_part_size = default_part_size <= 100 ? 100 : default_part_size;
  setup.vandhome_dir = settings[kHomeFolderLine];
  checked.settings_read = true;
  read_areas(lines, read_number(settings[kAreaCountLine], kAreaCountLine, checked), checked);
}

}  // namespace

std::string setup_line_prefix(int line) {
  return std::string(kSetupFileName) + " line " + std::to_string(line) + ": ";
}

CheckedSetup check_setup_file(platform::Env& env) {
  CheckedSetup checked;
  std::optional<NumberedLines> lines;
  try {
    lines.emplace(open_lines(env, kSetupFileName));
  } catch (const Error& e) {
    checked.faults.push_back({0, std::string(kSetupFileName) + ": cannot be read" + why(e)});
    return checked;
  }
  try {
    read_setup(*lines, checked);
  } catch (const Error& e) {
    add_fault(checked, lines->number() + 1, "cannot be read" + why(e));
  }
  return checked;
}

}  // namespace vandrel
