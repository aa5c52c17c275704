// The ROTATE.TRL rotation over any file: several replies in a row take their
// rotating line from it. A rotating line never holds a line end, the file
// keeps its length, everything after the counter field stays as it was, and
// when a line is taken the counter field holds a blank, a number and blanks.

#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "reply/trailer.h"
#include "base/numbers.h"
#include "support/memory_env.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string original(fuzz::bytes(data, size));
  const std::string path = "HOME/ROTATE.TRL";
  testing::MemoryEnv env;
  env.files[path] = original;
  size_t width = original.find_first_of("\r\n");
  if (width == std::string::npos) width = original.size();

  std::string previous_field = original.substr(0, width);
  for (int reply = 0; reply < 4; ++reply) {
    std::string line;
    bool taken = take_rotating_line(env, path, line);
    const std::string& now = env.files[path];
    fuzz::check(now.size() == original.size(), "the file changed its length");
    fuzz::check(now.compare(width, std::string::npos, original, width, std::string::npos) == 0,
                "a byte after the counter field changed");
    fuzz::check(!fuzz::holds_line_end(line), "the rotating line holds a line end");
    if (!taken) {
      fuzz::check(line.empty(), "a failed rotation gave a line");
      continue;
    }
    // The counter field is either as it was or a blank, a number and blanks.
    std::string field = now.substr(0, width);
    if (field != previous_field) {
      fuzz::check(field.front() == ' ', "the new counter has no leading blank");
      size_t number_end = field.find(' ', 1);
      std::string_view rest = std::string_view(field).substr(std::min(number_end, field.size()));
      fuzz::check(number_end > 1, "the new counter holds no number");
      fuzz::check(rest.find_first_not_of(' ') == std::string_view::npos,
                  "the new counter is followed by more than blanks");
      fuzz::check(numbers::parse_number(field) >= 2, "the new counter is below 2");
    }
    previous_field = field;
  }
  return 0;
}
