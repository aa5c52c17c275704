/*
 * Compares the command tail with a few fixed words and, on a match, does the work and hands back
 * an exit status; an empty result tells the caller to go on with a normal run. The usage text, the
 * version and the check findings go to the console of the environment, while the preview is handed
 * a function that writes to standard output.
 */
#include "run/command_words.h"

#include <string>
#include <vector>

#include "platform/standard_output.h"
#include "run/installation_check.h"
#include "run/reply_preview.h"
#include "setup/run_values.h"

namespace vandrel {
namespace {

constexpr std::string_view kUsage[] = {
    "Usage: vandrel [/XNAME]",
    "       vandrel --try SUBJECT [--from CALL[@BBS]]",
    "       vandrel --check | --help | --version",
    "",
    "Answers the REQDIR request messages that the BBS exported into REQDIR.IN",
    "and appends the replies to REQDIR.OUT, for the BBS to import. With /XNAME",
    "(a slash, one character that is skipped, and a name) it reads NAME.IN and",
    "writes NAME.OUT. Start it in the BBS folder that holds VANDCONF.CFG.",
    "",
    "  --check    report what must be fixed in VANDCONF.CFG, VANDPART.CFG and",
    "             the folders they name (exit status 1 when anything is), and",
    "             notes on what may not be meant; writes nothing",
    "  --try      show the reply a request with SUBJECT from CALL (at BBS; the",
    "             BBS's own call when not given) would get now, as a run would",
    "             append it, and the file it would go to; writes nothing",
    "  --help     show this text",
    "  --version  show the version",
    "",
    "Drive letters X: in paths stand for the folder in VANDREL_DRIVE_X.",
    "A run waits up to VANDREL_LOCK_WAIT seconds (300) for another run to end,",
    "then leaves with exit status 75, the request file kept.",
    "See vandrel(8).",
};

void write_lines(platform::Console& console, const auto& lines) {
  for (std::string_view line : lines) console.write(line, true);
}

// Errors fail the check; notes are shown and fail nothing.
int check(platform::Env& env) {
  // The flag is only evaluated after the loop, so an early error does not hide later findings.
  // Notes alone leave it false: they are printed, followed by "No problems found.", and the status
  // is 0.
  bool errors = false;
  for (const CheckFinding& finding : check_installation(env)) {
    env.console().write(finding.text, true);
    errors = errors || !finding.note;
  }
  if (errors) return 1;
  env.console().write("No problems found.", true);
  return 0;
}

}  // namespace

std::optional<int> run_command_word(platform::Env& env) {
  std::string tail = env.command_tail();
  if (tail == "--help") {
    write_lines(env.console(), kUsage);
    return 0;
  }
  if (tail == "--version") {
    env.console().write(kProgramTitle, true);
    return 0;
  }
  if (tail == "--check") return check(env);
  // The blank is part of the test, so "--tryX" falls through to a normal run. Cutting the 5
  // characters of the word leaves " SUBJECT" with its leading blank, or an empty text for the bare
  // word.
  if (tail == "--try" || tail.starts_with("--try ")) {
    return try_request(env, std::string_view(tail).substr(5), platform::write_standard_output);
  }
  return std::nullopt;
}

}  // namespace vandrel
