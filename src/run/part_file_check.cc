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

using Faults = std::vector<SetupFault>;

void add(Faults& faults, int number, const std::string& what, bool note = false) {
  faults.push_back({number, line_prefix(number) + (note ? std::string(kNoteMark) : "") + what, note});
}

// A held reply goes to the file named after the line's part size; one that
// names no file, or a folder, makes every run abort at the first such reply.
void check_hold_file(platform::Env& env, const MessageSettings& settings, int number,
                     Faults& faults) {
  if (!settings.HoldReply) return;
  std::string name;
  try {
    name = hold_file_name(settings.PartSize);
  } catch (const Error& e) {
    add(faults, number,
        "the part size " + numbers::format_trimmed(settings.PartSize) + " cannot name a hold file (" +
            error_reason(e) + "), so every run aborts at the first reply this line holds");
    return;
  }
  if (std::optional<SetupFault> fault = reply_file_fault(env, name)) {
    add(faults, number, "the hold file " + name + " " + fault->text, fault->note);
  }
}

// Settings a run takes, but that leave the replies to the line's addresses
// of little use: the least the setup file takes of each size is the mark.
void check_sizes(const MessageSettings& settings, int number, Faults& faults) {
  if (settings.PartSize < kMinPartSize) {
    add(faults, number,
        "the part size " + numbers::format_trimmed(settings.PartSize) + " is below " +
            numbers::format_trimmed(kMinPartSize) +
            ", the least VANDCONF.CFG takes, so its replies are split after nearly every line",
        true);
  }
  numbers::Number limit = settings.FilesizeLimit;
  if (limit < kMinMaxFileSize) {
    std::string left_out =
        limit < 1 ? std::string("every file") : "every file over " + numbers::format_trimmed(limit) + " bytes";
    add(faults, number,
        "the file size factor gives a limit of " + numbers::format_trimmed(limit) +
            " bytes, so its listings leave out " + left_out,
        true);
  }
}

void check_line(platform::Env& env, std::string_view line, int number, const Setup& setup,
                Faults& faults) {
  if (number == 1 && line.starts_with(kUtf8ByteOrderMark)) {
    add(faults, number,
        "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), so this line matches no "
        "address; save the file without it");
  }
  std::string key = settings_key(line);
  if (key.empty() && !line.starts_with(' ') && text::holds(line, "\t")) {
    add(faults, number,
        "a tab stands where a blank is expected, so the key is empty and the line matches every "
        "message; put a blank after the key");
  }
  if (text::holds(key, "\t")) {
    add(faults, number,
        "the key \"" + shown_text(key) + "\" holds a tab, so it matches no address; put a blank "
        "after the key");
  }
  // The settings the line gives a message it matches, as the run works them out.
  MessageSettings settings = settings_of_line(line, setup);
  check_hold_file(env, settings, number, faults);
  check_sizes(settings, number, faults);
}

}  // namespace

std::optional<SetupFault> reply_file_fault(platform::Env& env, std::string_view name) {
  switch (env.path_kind(name)) {
    case platform::PathKind::kFolder:
      return SetupFault{0, "is a folder, not a file, so every run aborts at its first reply to it"};
    case platform::PathKind::kOther:
      return SetupFault{0,
                        "is no plain file (a device, a pipe or a socket), so a reply that an "
                        "abort breaks off cannot be taken back from it",
                        true};
    default: return std::nullopt;
  }
}

Faults check_part_file(platform::Env& env, const Setup& setup) {
  Faults faults;
  platform::PathKind kind = env.path_kind(kPartFileName);
  if (kind == platform::PathKind::kFolder || kind == platform::PathKind::kOther) {
    faults.push_back({0, std::string(kPartFileName) +
                             ": is not a file; remove it, or put the settings file in its place"});
    return faults;
  }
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
        check_line(env, line, number, setup, faults);
        if (settings_key(line).empty()) {
          catch_all = number;
          reason = empty_key_reason(line);
        }
        continue;
      }
      // Blank lines below it would change nothing even if they were reached.
      if (text::trim_blanks(line).empty()) continue;
      add(faults, number,
          "never used: line " + std::to_string(catch_all) + " matches every message (" + reason + ")");
    }
  } catch (const Error& e) {
    faults.push_back({0, std::string(kPartFileName) + ": cannot be read (" + error_reason(e) +
                             "); messages get the defaults"});
  }
  return faults;
}

}  // namespace vandrel
