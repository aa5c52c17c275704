#include "reply/message_settings.h"

#include "platform/error.h"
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

// The settings of a line whose key is `key`, over `settings`.
void take_line_settings(std::string_view line, std::string_view key, numbers::Number max_file_size,
                        MessageSettings& settings) {
  // Each setting is taken on its own: one that cannot be read is passed over.
  if (auto part_size = numbers::try_parse_number(line.substr(key.size()))) {
    settings.PartSize = *part_size;
  }
  if (text::holds(text::to_upper(line), "HOLD")) settings.HoldReply = true;
  size_t star = line.find('*');
  if (star != std::string_view::npos) {
    if (auto factor = numbers::try_parse_number(line.substr(star + 1))) {
      settings.FilesizeLimit = max_file_size * *factor;
    }
  }
}

// A size the line leaves at 0 is the setup's.
void fill_defaults(const Setup& setup, MessageSettings& settings) {
  if (settings.PartSize == 0) settings.PartSize = setup.default_part_size;
  if (settings.FilesizeLimit == 0) settings.FilesizeLimit = setup.max_file_size;
}

}  // namespace

bool apply_settings_line(std::string_view line, std::string_view return_address,
                         numbers::Number max_file_size, MessageSettings& settings) {
  if (is_settings_comment(line)) return false;
  std::string key = settings_key(line);
  if (!key_matches(key, return_address)) return false;
  take_line_settings(line, key, max_file_size, settings);
  return true;
}

MessageSettings settings_of_line(std::string_view line, const Setup& setup) {
  MessageSettings settings;
  settings.FilesizeLimit = setup.max_file_size;
  take_line_settings(line, settings_key(line), setup.max_file_size, settings);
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
    while (!in.at_end()) {
      if (apply_settings_line(in.read_line(), return_address, run.setup.max_file_size,
                              settings)) {
        break;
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
