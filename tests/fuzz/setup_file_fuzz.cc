// The setup file loader over any VANDCONF.CFG: it either raises a numbered
// error (the setup error of a run) or gives a setup that keeps its promises:
// at most 50 areas, the lower bounds of the two sizes, no line end in any
// value. Every directory line is also cut on its own.

#include <cmath>

#include "fuzz/fuzz_check.h"
#include "platform/error.h"
#include "setup/setup_file.h"
#include "support/memory_env.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view content = fuzz::bytes(data, size);
  testing::MemoryEnv env;
  env.files["VANDCONF.CFG"] = std::string(content);
  try {
    Setup setup = load_setup(env);
    fuzz::check(setup.directories.size() <= kMaxDirectories, "more than 50 areas");
    fuzz::check(setup.max_file_size >= 500, "max_file_size below 500");
    fuzz::check(setup.default_part_size >= 100, "default_part_size below 100");
    fuzz::check(std::isfinite(setup.max_file_size) && std::isfinite(setup.default_part_size),
                "a size that is no number");
    fuzz::check(!fuzz::holds_line_end(setup.vandhome_dir + setup.reply_from + setup.bbs_call),
                "a setting holds a line end");
    for (const DirectoryEntry& entry : setup.directories) {
      fuzz::check(entry.name.find(' ') == std::string::npos, "a name holds a blank");
      fuzz::check(entry.path.find(' ') == std::string::npos, "a path holds a blank");
      fuzz::check(!fuzz::holds_line_end(entry.name + entry.path + entry.desc),
                  "an area holds a line end");
    }
  } catch (const Error&) {
    // The setup error.
  }
  // Each line alone, as a directory line.
  size_t start = 0;
  while (start <= content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = content.size();
    try {
      // Without a second tilde the path is cut from the line's second
      // character on, like the name, so the fields may overlap.
      std::string_view line = content.substr(start, end - start);
      DirectoryEntry entry = cut_directory_line(line);
      for (const std::string* field : {&entry.name, &entry.path, &entry.desc}) {
        fuzz::check(line.find(*field) != std::string_view::npos, "a field that is not in the line");
      }
    } catch (const Error& e) {
      fuzz::check(e.number() == kIllegalFunctionCall, "an error other than 5 from a line");
    }
    start = end + 1;
  }
  return 0;
}
