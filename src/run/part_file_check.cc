/*
 * Reads the settings file line by line in the order a run scans it and collects faults as finished
 * text. Until a line with an empty key turns up, each line is checked on its own; from then on,
 * lines are only reported as unreachable. A file that cannot be read to its end becomes a fault
 * too and does not end the whole check.
 */
#include "run/part_file_check.h"

#include "reply/message_settings.h"
#include "platform/error.h"
#include "base/line_reader.h"
#include "base/text.h"
#include "run/setup_check.h"
#include "setup/setup_layout.h"

namespace vandrel {
namespace {

std::string line_prefix(int line) {
  return std::string(kPartFileName) + " line " + std::to_string(line) + ": ";
}


// Why a line has the empty key, in the sysop's words.
std::string_view empty_key_reason(std::string_view line) {
  // The order matters: front() needs a line that is not empty, and the last answer is right only
  // when the three tests before it have failed.
  if (line.empty()) return "it is empty";
  if (line.front() == ' ') return "it begins with a blank";
  if (text::holds(line, "\t")) return "it holds a tab but no blank, so its key is empty";
  return "it holds no blank, so its key is empty";
}

// A held reply goes to the file named after the line's part size; one that
// names no file makes every run abort at the first such reply.
void check_hold_file(std::string_view line, std::string_view key, numbers::Number default_part_size,
                     int number, std::vector<std::string>& faults) {
  // Looks for the word anywhere in the line and in any case, the key included.
  if (!text::holds(text::to_upper(line), "HOLD")) return;
  numbers::Number part_size = 0;
  try {
    // Parses what follows the key.
    part_size = numbers::parse_number(line.substr(key.size()));
  } catch (const Error&) {
    // The run passes over a part size it cannot read and takes the default.
  }
  // Zero stands for a size that is absent, unreadable or given as 0; all three take the default.
  if (part_size == 0) part_size = default_part_size;
  try {
    // Called only to see whether it throws; the name is not used.
    hold_file_name(part_size);
  } catch (const Error& e) {
    faults.push_back(line_prefix(number) + "the part size " + numbers::format_trimmed(part_size) +
                     " cannot name a hold file (" + error_reason(e) +
                     "), so every run aborts at the first reply this line holds");
  }
}

void check_line(std::string_view line, int number, numbers::Number default_part_size,
                std::vector<std::string>& faults) {
  if (number == 1 && line.starts_with(kUtf8ByteOrderMark)) {
    faults.push_back(line_prefix(number) +
                     "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), so this "
                     "line matches no address; save the file without it");
  }
  std::string key = settings_key(line);
  // A line such as "KEY", a tab and "50" has no blank to end its key, so the key comes out empty.
  // A line that begins with a blank is left out, as its key is empty for another reason.
  if (key.empty() && !line.starts_with(' ') && text::holds(line, "\t")) {
    faults.push_back(line_prefix(number) +
                     "a tab stands where a blank is expected, so the key is empty and the line "
                     "matches every message; put a blank after the key");
  }
  // Cannot fire together with the test above, which needs an empty key.
  if (text::holds(key, "\t")) {
    faults.push_back(line_prefix(number) + "the key \"" + shown_text(key) +
                     "\" holds a tab, so it matches no address; put a blank after the key");
  }
  check_hold_file(line, key, default_part_size, number, faults);
}

}  // namespace

std::vector<std::string> check_part_file(platform::Env& env, numbers::Number default_part_size) {
  std::vector<std::string> faults;
  platform::PathKind kind = env.path_kind(kPartFileName);
  // Tested before the existence check, so that a folder of this name is reported and not taken for
  // a missing file.
  if (kind == platform::PathKind::kFolder || kind == platform::PathKind::kOther) {
    faults.push_back(std::string(kPartFileName) +
                     ": is not a file; remove it, or put the settings file in its place");
    return faults;
  }
  if (!env.file_exists(kPartFileName)) return faults;
  try {
    LineReader in = open_lines(env, kPartFileName);
    int number = 0;
    // Lines count from 1, so 0 can mean that none was found yet.
    int catch_all = 0;  // the first line that matches every message
    std::string reason;
    while (!in.at_end()) {
      std::string_view line = in.read_line();
      // Counted before comments are skipped, so the numbers agree with what an editor shows.
      ++number;
      if (is_settings_comment(line)) continue;
      if (catch_all == 0) {
        check_line(line, number, default_part_size, faults);
        if (settings_key(line).empty()) {
          catch_all = number;
          reason = empty_key_reason(line);
        }
        continue;
      }
      // Blank lines below it would change nothing even if they were reached.
      if (text::trim_blanks(line).empty()) continue;
      faults.push_back(line_prefix(number) + "never used: line " + std::to_string(catch_all) +
                       " matches every message (" + reason + ")");
    }
  } catch (const Error& e) {
    // Faults found before the read failed stay in the list.
    faults.push_back(std::string(kPartFileName) + ": cannot be read (" + error_reason(e) +
                     "); messages get the defaults");
  }
  return faults;
}

}  // namespace vandrel
