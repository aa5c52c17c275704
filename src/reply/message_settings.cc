#include "reply/message_settings.h"

#include <optional>
#include <vector>

#include "platform/error.h"
#include "base/kept_reading.h"
#include "base/line_reader.h"
#include "base/text.h"

namespace vandrel {

bool is_settings_comment(std::string_view line) {
  std::string_view rest = text::trim_leading_blanks(line);
  return !rest.empty() && rest.front() == ';';
}

std::string settings_key(std::string_view line) {
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank == 0) return {};
  return text::to_upper(line.substr(0, blank));
}

namespace {

bool key_matches(std::string_view key, std::string_view address) {
  if (key == "LOCAL" && !text::holds(address, ".")) return true;
  if (!text::holds(address, key)) return false;
  return (!key.empty() && key.back() == '.') || address.ends_with(key);
}

// What a settings-file line says, read once: its key and the settings it
// gives a message it matches.
struct SettingsLine {
  bool comment = false;
  std::string key;
  std::optional<numbers::Number> part_size;
  bool hold = false;
  std::optional<numbers::Number> factor;  // of the largest file size
};

SettingsLine read_settings_line(std::string_view line) {
  SettingsLine read;
  read.comment = is_settings_comment(line);
  read.key = settings_key(line);
  // Each setting is taken on its own: one that cannot be read is passed over.
  read.part_size = numbers::try_parse_number(line.substr(read.key.size()));
  read.hold = text::holds(text::to_upper(line), "HOLD");
  size_t star = line.find('*');
  if (star != std::string_view::npos) read.factor = numbers::try_parse_number(line.substr(star + 1));
  return read;
}

// The settings of `line` over `settings`.
void take_line_settings(const SettingsLine& line, numbers::Number max_file_size, MessageSettings& settings) {
  if (line.part_size) settings.PartSize = *line.part_size;
  if (line.hold) settings.HoldReply = true;
  if (line.factor) settings.FilesizeLimit = max_file_size * *line.factor;
}

bool apply_read_line(const SettingsLine& line, std::string_view return_address, numbers::Number max_file_size,
                     MessageSettings& settings) {
  if (line.comment || !key_matches(line.key, return_address)) return false;
  take_line_settings(line, max_file_size, settings);
  return true;
}

// A size the line leaves at 0 is the setup's.
void fill_defaults(const Setup& setup, MessageSettings& settings) {
  if (settings.PartSize == 0) settings.PartSize = setup.default_part_size;
  if (settings.FilesizeLimit == 0) settings.FilesizeLimit = setup.max_file_size;
}

}  // namespace

bool apply_settings_line(std::string_view line, std::string_view return_address,
                         numbers::Number max_file_size, MessageSettings& settings) {
  return apply_read_line(read_settings_line(line), return_address, max_file_size, settings);
}

MessageSettings settings_of_line(std::string_view line, const Setup& setup) {
  MessageSettings settings;
  settings.FilesizeLimit = setup.max_file_size;
  take_line_settings(read_settings_line(line), setup.max_file_size, settings);
  fill_defaults(setup, settings);
  return settings;
}

MessageSettings work_out_settings(Run& run, std::string_view return_address) {
  MessageSettings settings;
  settings.FilesizeLimit = run.setup.max_file_size;
  // A settings file that is missing applies nothing; one that cannot be
  // opened or read counts as ended there. (Opening it is the test of its
  // presence: a second look first would only cost a system call.)
  try {
    LineReader in = open_whole_lines(run.env, kPartFileName);
    if (const std::string* held = in.file().held_bytes()) {
      thread_local KeptReading<std::vector<SettingsLine>> read;
      const std::vector<SettingsLine>& lines = read.of(*held, [&] {
        std::vector<SettingsLine> lines;
        while (!in.at_end()) lines.push_back(read_settings_line(in.read_line()));
        return lines;
      });
      for (const SettingsLine& line : lines) {
        if (apply_read_line(line, return_address, run.setup.max_file_size, settings)) break;
      }
    } else {
      while (!in.at_end()) {
        if (apply_settings_line(in.read_line(), return_address, run.setup.max_file_size, settings)) break;
      }
    }
  } catch (const Error&) {
  }
  fill_defaults(run.setup, settings);
  return settings;
}

std::string hold_file_name(numbers::Number part_size) {
  return std::to_string(numbers::round_half_even(part_size)) + ".OUT";
}

std::string reply_file_for(const Run& run, const MessageSettings& settings) {
  return settings.HoldReply ? hold_file_name(settings.PartSize) : run.values.reply_file;
}

}  // namespace vandrel
