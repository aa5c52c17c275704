#include "run/setup_check.h"

#include <cmath>
#include <functional>
#include <optional>

#include "platform/error.h"
#include "base/line_reader.h"
#include "base/numbers.h"
#include "base/text.h"

namespace vandrel {
namespace {

constexpr std::string_view kAreaLayout = " (an area line is \"~ NAME ~ PATH ~ Description\")";

// " (error N: condition)", the end of a finding about a failure.
std::string why(const Error& e) { return " (" + error_reason(e) + ")"; }

std::string quoted(std::string_view text) { return "\"" + shown_text(text) + "\""; }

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

// What a number on a setup line does to the run, in words ("the part size
// is 100"), for a line whose text reads as another number than it seems to.
using NumberEffect = std::function<std::string(numbers::Number)>;

// The number on a line by the program's number rule. A line that holds more
// than a number with blanks around it is a fault: the run takes the number
// it begins with, or 0, without a word. An empty line is the number 0, as
// the setup program writes it. A number too large for the rule reads as 0.
numbers::Number read_number(const std::string& line, int number, const NumberEffect& effect,
                            CheckedSetup& checked, bool* ill_formed = nullptr) {
  numbers::Number value = 0;
  try {
    value = numbers::parse_number(line);
  } catch (const Error& e) {
    add_fault(checked, number, "the number cannot be read" + why(e));
    return 0;
  }
  std::string_view rest = std::string_view(line).substr(numbers::number_end(line));
  if (text::trim_blanks(rest).empty()) return value;
  if (ill_formed != nullptr) *ill_formed = true;
  add_fault(checked, number,
            quoted(line) + " is not a number" + std::string(tab_hint(line)) + ", so it reads as " +
                numbers::format_trimmed(value) + " and " + effect(value));
  return value;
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

// Whether the fields of a cut area line are as the sysop wrote them: a tab
// where a blank is expected runs fields together. A field the run takes
// without a word but no request can use as meant is a fault too.
bool check_area_fields(const CheckedArea& area, CheckedSetup& checked) {
  const DirectoryEntry& entry = area.entry;
  if (text::holds(entry.name, "\t") || text::holds(entry.path, "\t")) {
    add_fault(checked, area.line,
              "a tab stands where a blank is expected, so the area name reads as " +
                  quoted(entry.name) + " and the path as " + quoted(entry.path) +
                  std::string(kAreaLayout));
    return false;
  }
  if (entry.name.size() > kAreaNameWidth) {
    add_fault(checked, area.line,
              "the area name " + entry.name + " is longer than " +
                  std::to_string(kAreaNameWidth) + " characters: the catalogue shows it as " +
                  text::to_upper(entry.name.substr(0, kAreaNameWidth)) +
                  ", and a request for that name gets \"Invalid directory\"");
  }
  return true;
}

void check_area_line(const std::string& line, int number, CheckedSetup& checked) {
  CheckedArea area{{}, number};
  DirectoryLineFault fault = try_cut_directory_line(line, area.entry);
  if (fault == DirectoryLineFault::kNone) {
    if (check_area_fields(area, checked)) checked.areas.push_back(std::move(area));
  } else {
    std::string what = line.empty() ? "empty" : std::string(fault_text(fault)) +
                                                    std::string(tab_hint(line));
    add_fault(checked, number, what + std::string(kAreaLayout));
  }
}

// `count` is what line 13 reads as; `count_is_number` is false when the line
// is no number, which is reported already and explains any line after it.
void read_areas(NumberedLines& lines, numbers::Number count, bool count_is_number,
                CheckedSetup& checked) {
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
  if (asked > kMaxDirectories || !count_is_number) return;
  // An area added below the others without raising the count is never read.
  while (std::optional<std::string> line = lines.next()) {
    if (text::trim_blanks(*line).empty()) continue;
    add_fault(checked, lines.number(), "never read (" + gives + ")");
    return;
  }
}

// Lines 1 and 2 go into the header of every reply: a BBS drops a message
// whose sender it cannot take.
void check_names(std::string& reply_from, const std::string& bbs_call, CheckedSetup& checked) {
  if (reply_from.starts_with(kUtf8ByteOrderMark)) {
    add_fault(checked, kReplyFromLine,
              "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), which every "
              "reply would carry in its sender; save the file without it");
    reply_from.erase(0, kUtf8ByteOrderMark.size());
  }
  if (reply_from.empty()) {
    add_fault(checked, kReplyFromLine, "the sender of the replies is empty");
  } else if (reply_from.size() > kReplyFromMaxLength) {
    add_fault(checked, kReplyFromLine,
              "the sender of the replies " + quoted(reply_from) + " is longer than " +
                  std::to_string(kReplyFromMaxLength) +
                  " characters (blanks count too): the BBS drops every reply from it");
  } else if (reply_from.find_first_of(" \t") != std::string::npos) {
    add_fault(checked, kReplyFromLine,
              "the sender of the replies " + quoted(reply_from) +
                  " holds a blank or a tab: the BBS drops every reply from it");
  }
  if (text::trim_blanks(bbs_call).empty())
    add_fault(checked, kBbsCallLine, "the call sign of the BBS is empty");
}

std::string sized(std::string_view what, numbers::Number value, double lower_bound) {
  return std::string(what) + " is " +
         numbers::format_trimmed(value <= lower_bound ? static_cast<numbers::Number>(lower_bound)
                                                      : value);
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
  setup.reply_from = settings[kReplyFromLine];
  setup.bbs_call = settings[kBbsCallLine];
  check_names(setup.reply_from, setup.bbs_call, checked);
  size_t faults_before = checked.faults.size();
  numbers::Number max_file_size = read_number(
      settings[kMaxFileSizeLine], kMaxFileSizeLine,
      [](numbers::Number v) { return sized("the file size limit", v, kMinMaxFileSize); }, checked);
  // A line that is no number has said what the limit becomes already.
  if (checked.faults.size() == faults_before && max_file_size <= kMinMaxFileSize) {
    checked.faults.push_back(
        {kMaxFileSizeLine,
         setup_line_prefix(kMaxFileSizeLine) + std::string(kNoteMark) + "the file size limit " +
             numbers::format_trimmed(max_file_size) + " is taken as " +
             numbers::format_trimmed(kMinMaxFileSize) +
             ", the least there is, so listings leave out every file over " +
             numbers::format_trimmed(kMinMaxFileSize) + " bytes",
         true});
  }
  numbers::Number default_part_size = read_number(
      settings[kPartSizeLine], kPartSizeLine,
      [](numbers::Number v) { return sized("the part size", v, kMinPartSize); }, checked);
  apply_lower_bounds(setup, max_file_size, default_part_size);
  setup.vandhome_dir = settings[kHomeFolderLine];
  checked.settings_read = true;
  bool count_ill_formed = false;
  numbers::Number count = read_number(
      settings[kAreaCountLine], kAreaCountLine,
      [](numbers::Number v) {
        return v < 1 ? std::string("no area is read")
                     : numbers::format_trimmed(std::floor(v)) + " area lines are read";
      },
      checked, &count_ill_formed);
  read_areas(lines, count, !count_ill_formed, checked);
}

}  // namespace

std::string error_reason(const Error& e) {
  return "error " + std::to_string(e.number()) + ": " + std::string(error_condition(e.number()));
}

std::string setup_line_prefix(int line) {
  return std::string(kSetupFileName) + " line " + std::to_string(line) + ": ";
}

std::string shown_text(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c == '\t') shown += "<tab>";
    else shown += c;
  }
  return shown;
}

std::string_view tab_hint(std::string_view line) {
  return text::holds(line, "\t") ? " (a tab is no blank)" : "";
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
