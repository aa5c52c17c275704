// The VANDPART.CFG scan. The input's first line is the reply address, the
// rest is the settings file. Each line is tried on its own, then the whole
// scan runs as it does for a message; it must never raise, must end on the
// first matching line, and must leave usable settings: a part size and a
// size limit that are numbers, and a reply file name without a line end.

#include <cmath>

#include "fuzz/fuzz_check.h"
#include "reply/message_settings.h"
#include "run/run_record.h"
#include "platform/error.h"
#include "support/memory_env.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzz::bytes(data, size);
  size_t cut = input.find('\n');
  std::string address(input.substr(0, cut));
  if (fuzz::holds_line_end(address)) return 0;  // the reader never builds one
  std::string file = cut == std::string_view::npos ? std::string() : std::string(input.substr(cut + 1));

  testing::MemoryEnv env;
  env.files[std::string(kPartFileName)] = file;
  RunRecord record(env);
  Run run{env, {}, {}, record};
  run.setup.max_file_size = 2000;
  run.setup.default_part_size = 1500;

  MessageSettings settings = work_out_settings(run, address);
  fuzz::check(!std::isnan(settings.PartSize) && !std::isnan(settings.FilesizeLimit),
              "a setting that is no number");
  fuzz::check(settings.PartSize != 0 && settings.FilesizeLimit != 0, "a zero left in place");
  try {
    std::string reply = reply_file_for(run, settings);
    fuzz::check(!fuzz::holds_line_end(reply) && !reply.empty(), "a bad reply file name");
  } catch (const Error& e) {
    // A part size beyond what a file name can spell is an overflow (6).
    fuzz::check(e.number() == kOverflow, "an error other than 6 from the hold file name");
  }

  // Line by line: a comment never matches, and the first matching line is
  // the one the scan stopped at.
  bool matched = false;
  size_t start = 0;
  while (start < file.size() && !matched) {
    size_t end = file.find_first_of("\r\n", start);
    if (end == std::string::npos) end = file.size();
    std::string_view line = std::string_view(file).substr(start, end - start);
    MessageSettings one;
    one.FilesizeLimit = run.setup.max_file_size;
    matched = apply_settings_line(line, address, run.setup.max_file_size, one);
    size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos && line[first] == ';') fuzz::check(!matched, "a comment matched");
    start = end + 1;
    if (end + 1 < file.size() && file[end] == '\r' && file[end + 1] == '\n') ++start;
  }
  return 0;
}
