// A whole run of the program over an installation held in memory, with the
// input as its request file: every request kind reaches its service (the
// catalogue, listings of two areas and their upload folder, index searches,
// the information file, held replies). The run must end as the program
// defines, with exit status 0: either the closing sequence (the request
// file deleted) or an abort with its ERROR.LOG record (the request file
// kept). Every line written into a reply ends with carriage return and line
// feed and holds neither character itself.

#include "fuzz/fuzz_check.h"
#include "lookup/lookups_ahead.h"
#include "run/program.h"
#include "support/memory_env.h"

using namespace vandrel;

namespace {

std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

void install(testing::MemoryEnv& env) {
  env.files["VANDCONF.CFG"] = crlf_lines({"REQDIR", "Q5ZZZ", "", "", "", "", "", "", "3000", "600",
                                          "HOME/", "", "2", "~ DOCS ~ AREA1/ ~ Manuals and guides",
                                          "~ PROGS ~ AREA2/ ~ Programs"});
  env.files["VANDPART.CFG"] = crlf_lines({"; sizes", "#RGN. 300 HOLD", ".CTY 250 *2", "LOCAL 5000"});
  // Its last byte is always dropped; the point keeps the line end whole.
  env.files["HOME/VANDREL.TRL"] = crlf_lines({"73 de the sysop"}) + ".";
  env.files["HOME/ROTATE.TRL"] = crlf_lines({" 2   ", "first", "second"});
  env.files["HOME/VANDREL.REP"] = crlf_lines({"This BBS runs on solar power."});
  env.files["AREA1/INDEX"] = crlf_lines({"MANUAL.TXT  the radio manual", "GUIDE.ZIP  a packet guide"});
  env.files["AREA1/MANUAL.TXT"] = std::string(1200, 'm');
  env.files["AREA1/GUIDE.ZIP"] = std::string(100, 'g');
  env.files["AREA1/UPL/NEW.ZIP"] = "n";
  for (int i = 0; i < 30; ++i) env.files["AREA2/P" + std::to_string(i) + ".EXE"] = "p";
}

void check_reply_lines(const std::string& reply) {
  size_t start = 0;
  while (start < reply.size()) {
    size_t crlf = reply.find("\r\n", start);
    fuzz::check(crlf != std::string::npos, "a reply does not end with a line end");
    std::string_view line = std::string_view(reply).substr(start, crlf - start);
    fuzz::check(!fuzz::holds_line_end(line), "a reply line holds a line end");
    start = crlf + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing::MemoryEnv env;
  install(env);
  env.files["REQDIR.IN"] = std::string(fuzz::bytes(data, size));
  lookup::LookupsAhead names(env);
  auto lookup = [&names](std::string& call, std::string& name, const CallsAhead& ahead) {
    names.look_up(call, name, ahead);
  };
  int status = run_program(env, lookup);
  fuzz::check(status == 0, "a run ended with a status other than 0");
  bool closed = env.files.count("REQDIR.IN") == 0;
  bool aborted = env.files.count("ERROR.LOG") > 0;
  fuzz::check(closed != aborted, "neither the closing sequence nor an abort (or both)");
  // The replies are forced before the deletion: once, or again when the
  // file was looked at anew after a sync (a tail still being written).
  if (closed) fuzz::check(env.syncs >= 1, "the request file went without a sync");
  for (const auto& [path, content] : env.files) {
    if (path.ends_with(".OUT")) check_reply_lines(content);
  }
  return 0;
}
