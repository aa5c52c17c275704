#include "intake/part_file_check.h"

#include "reply/message_settings.h"
#include "platform/error.h"
#include "base/line_reader.h"
#include "base/text.h"

namespace vandrel {
namespace {

std::string line_prefix(int line) {
  return std::string(kPartFileName) + " line " + std::to_string(line) + ": ";
}

// Why a line has the empty key, in the sysop's words.
std::string_view empty_key_reason(std::string_view line) {
  if (line.empty()) return "it is empty";
  if (line.front() == ' ') return "it begins with a blank";
  return "it holds no blank, so its key is empty";
}

}  // namespace

std::vector<std::string> check_part_file(platform::Env& env) {
  std::vector<std::string> faults;
  if (!env.file_exists(kPartFileName)) return faults;
  try {
    LineReader in = open_lines(env, kPartFileName);
    int number = 0;
    int catch_all = 0;  // the first line that matches every message
    std::string reason;
    while (!in.at_end()) {
      std::string_view line = in.read_line();
      ++number;
      if (is_settings_comment(line)) continue;
      if (catch_all == 0) {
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
    faults.push_back(std::string(kPartFileName) + ": cannot be read (error " +
                     std::to_string(e.number()) + ": " + std::string(error_condition(e.number())) +
                     "); messages get the defaults");
  }
  return faults;
}

}  // namespace vandrel
