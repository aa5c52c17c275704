#include "reply/trailer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/error.h"
#include "platform/raw_file_input.h"
#include "platform/whole_file.h"
#include "base/kept_reading.h"
#include "base/line_reader.h"
#include "base/line_writer.h"
#include "base/numbers.h"
#include "setup/run_values.h"

namespace vandrel {
namespace {

// Opens a trailer file (read for every reply, never written) for reading
// at once; a missing one is created empty first. It is read first and
// created only when that finds nothing, which is the same as creating it
// every time but for the calls.
std::unique_ptr<platform::InputFile> open_trailer_file(Run& run, const std::string& path) {
  try {
    return run.env.open_read_whole(path);
  } catch (const Error& e) {
    if (e.number() != kFileNotFound && e.number() != kPathNotFound) throw;
  }
  append_lines(run.env, path).close();
  return run.env.open_read_whole(path);
}

// The text VANDREL.TRL gives (empty when it gives none), appended to
// `out`: it counts only when longer than 3 bytes, and its last byte (often
// an end-of-file mark or the LF of its last line end) is always dropped.
// Reading it like the other trailer files, and creating it only when
// missing, has the outcome of opening it for reading and writing every
// time (which creates a missing file) without a writable open for a file
// that is never written. A file held in memory is not copied first.
class FixedText {
 public:
  FixedText(Run& run, const std::string& path) {
    std::unique_ptr<platform::InputFile> file = open_trailer_file(run, path);
    const std::string* bytes = file->held_bytes();
    if (bytes) {
      held_ = std::move(file);  // holds the bytes the text points into
    } else {
      read_ = *platform::read_whole(*file);
      bytes = &read_;
    }
    if (bytes->size() > 3) text_ = std::string_view(*bytes).substr(0, bytes->size() - 1);
  }
  std::string_view text() const { return text_; }

 private:
  std::unique_ptr<platform::InputFile> held_;
  std::string read_;
  std::string_view text_;
};

// The lines of a list read before, given out as a LineReader gives them.
class ListedLines {
 public:
  explicit ListedLines(const std::vector<std::string>& lines) : lines_(lines) {}
  std::string_view read_line() {
    if (at_ == lines_.size()) throw Error(kInputPastEndOfFile);
    return lines_[at_++];
  }
  bool at_end() const { return at_ == lines_.size(); }

 private:
  const std::vector<std::string>& lines_;
  size_t at_ = 0;
};

// Reads the rotating line from `in` (the open file, or its lines read
// before) into `picked` (in its own room); `counter` is the number of the
// line to use, and is set to the number of the line last reached.
template <typename Lines>
void pick_rotating_line(Lines& in, numbers::Number& counter, std::string& picked) {
  picked.clear();
  for (numbers::Number i = 2;; ++i) {
    std::string_view line = in.read_line();  // past the end: no rotating line at all
    if (!line.empty()) picked.assign(line);
    if (in.at_end()) {
      counter = 1;  // the next reply starts again at line 2
      return;
    }
    if (i >= counter) return;
  }
}

// The text `numbers::format` gives `value`, padded with blanks to `width`,
// or nothing when it is wider. A whole number from 0 to below ten million
// (any counter of a running service) is made in `room`, without a string.
std::optional<std::string_view> counter_text(numbers::Number value, size_t width, std::span<char, 32> room) {
  if (value >= 0 && value < 1e7f && value == std::trunc(value) && width <= room.size()) {
    room[0] = ' ';
    char* end = std::to_chars(room.data() + 1, room.data() + room.size(), static_cast<int64_t>(value)).ptr;
    size_t length = static_cast<size_t>(end - room.data());
    if (length > width) return std::nullopt;
    std::fill(end, room.data() + width, ' ');
    return std::string_view(room.data(), width);
  }
  thread_local std::string text;
  text = numbers::format(value);
  if (text.size() > width) return std::nullopt;
  text.resize(width, ' ');
  return text;
}

}  // namespace

bool take_rotating_line(platform::Env& env, std::string_view path, std::string& line) {
  numbers::Number counter;
  size_t width;
  // One open serves the reading and the writing where the host offers it;
  // otherwise the file is read, closed, and opened again to be written.
  std::unique_ptr<platform::RawFile> file;
  try {
    file = env.open_existing_raw(path);
    LineReader in = file ? LineReader(platform::read_raw_file(*file)) : open_lines(env, path);
    std::string_view counter_line = in.read_line();
    width = counter_line.size();
    counter = numbers::parse_number(counter_line);
    if (counter < 1) counter = 2;
    if (const std::string* held = in.file().held_bytes()) {
      // The counter changes at every reply, the list after it seldom.
      thread_local KeptReading<std::vector<std::string>> list;
      const std::vector<std::string>& lines = list.of(std::string_view(*held).substr(in.offset()), [&] {
        std::vector<std::string> lines;
        while (!in.at_end()) lines.emplace_back(in.read_line());
        return lines;
      });
      ListedLines listed(lines);
      pick_rotating_line(listed, counter, line);
    } else {
      pick_rotating_line(in, counter, line);
    }
  } catch (const Error&) {
    line.clear();
    return false;
  }
  // The line is taken; a counter that cannot be advanced only means the same
  // line comes again next time.
  try {
    char room[32];
    if (std::optional<std::string_view> next = counter_text(counter + 1, width, room)) {
      if (!file) file = env.open_raw(path);
      file->write_at(0, *next);
    }
    file.reset();
  } catch (const Error&) {
  }
  return true;
}

// Room for a rotating line of the usual length, so that the text is made
// once.
constexpr size_t kRotatingRoom = 96;

namespace {

// The path of the home folder's file `name`, made in room kept from reply
// to reply (the trailer files are read for every reply, on this thread).
// Valid until the next call.
const std::string& home_file_path(const Run& run, std::string_view name) {
  thread_local std::string path;
  path.assign(run.setup.vandhome_dir).append(name);
  return path;
}

}  // namespace

std::string_view build_trailer_text(Run& run) {
  const std::string& signature = run.values.signature_line;
  FixedText fixed_text(run, home_file_path(run, "VANDREL.TRL"));
  std::string_view fixed = fixed_text.text();
  // From top to bottom: the rotating line, the fixed text, the signature;
  // the rotating line is taken straight into the text.
  thread_local std::string joined;
  joined.clear();
  joined.reserve(kRotatingRoom + fixed.size() + signature.size() + 4);
  bool rotated = take_rotating_line(run.env, home_file_path(run, "ROTATE.TRL"), joined);
  if (!rotated && fixed.empty()) return signature;
  if (rotated) joined.append("\r\n");
  if (!fixed.empty()) joined.append(fixed).append("\r\n");
  joined.append(signature);
  return joined;
}

LineReader read_trailer_file(Run& run, std::string_view name) {
  return LineReader(open_trailer_file(run, home_file_path(run, name)));
}

}  // namespace vandrel
