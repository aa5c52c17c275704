#include "setup/setup_file.h"

#include "platform/error.h"
#include "base/line_reader.h"
#include "base/text.h"

namespace vandrel {
namespace {

// Position (from 0) of `c` at or after `from`, or npos.
size_t find_from(std::string_view line, char c, size_t from) {
  return from >= line.size() ? std::string_view::npos : line.find(c, from);
}

}  // namespace

// The separators are not tested: the fields are cut by the positions of the
// first tilde and the blanks after it, as the setup program lays them out.
// Positions here count from 0; the character after each tilde is skipped.
DirectoryLineFault try_cut_directory_line(std::string_view line, DirectoryEntry& entry) {
  size_t tilde1 = line.find('~');
  size_t name_start = tilde1 == std::string_view::npos ? 1 : tilde1 + 2;
  size_t name_end = find_from(line, ' ', name_start);
  if (name_end == std::string_view::npos) return DirectoryLineFault::kNoBlankAfterName;
  entry.name = line.substr(name_start, name_end - name_start);

  size_t tilde2 = find_from(line, '~', name_end);
  size_t path_start = tilde2 == std::string_view::npos ? 1 : tilde2 + 2;
  size_t path_end = find_from(line, ' ', path_start);
  if (path_end == std::string_view::npos) return DirectoryLineFault::kNoBlankAfterPath;
  entry.path = line.substr(path_start, path_end - path_start);

  // The blank ending the path and the two characters after it are skipped.
  if (path_end + 2 >= line.size()) return DirectoryLineFault::kShortAfterPath;
  entry.desc = text::trim_leading_blanks(line.substr(path_end + 3));
  return DirectoryLineFault::kNone;
}

DirectoryEntry cut_directory_line(std::string_view line) {
  DirectoryEntry entry;
  if (try_cut_directory_line(line, entry) != DirectoryLineFault::kNone)
    throw Error(kIllegalFunctionCall, "directory line");
  return entry;
}

void apply_lower_bounds(Setup& setup, numbers::Number max_file_size,
                        numbers::Number default_part_size) {
  setup.max_file_size = max_file_size <= kMinMaxFileSize ? kMinMaxFileSize : max_file_size;
  setup.default_part_size =
      default_part_size <= kMinPartSize ? kMinPartSize : default_part_size;
}

Setup load_setup(platform::Env& env) {
  LineReader in = open_lines(env, kSetupFileName);
  // The settings by their line numbers, where the layout places them; the
  // area lines follow.
  std::string settings[kAreaCountLine + 1];
  for (int number = 1; number <= kAreaCountLine; ++number) settings[number] = in.read_line();
  Setup setup;
  setup.reply_from = settings[kReplyFromLine];
  setup.bbs_call = settings[kBbsCallLine];
  numbers::Number max_file_size = numbers::parse_number(settings[kMaxFileSizeLine]);
  numbers::Number default_part_size = numbers::parse_number(settings[kPartSizeLine]);
  setup.vandhome_dir = settings[kHomeFolderLine];
  numbers::Number count = numbers::parse_number(settings[kAreaCountLine]);
  for (int i = 1; i <= count; ++i) {
    std::string_view line = in.read_line();
    if (i > kMaxDirectories) throw Error(kSubscriptOutOfRange, "more than 50 directories");
    setup.directories.push_back(cut_directory_line(line));
  }
  apply_lower_bounds(setup, max_file_size, default_part_size);
  return setup;
}

}  // namespace vandrel
