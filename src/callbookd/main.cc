// callbookd: the callsign database companion of vandrel. It keeps call
// signs and names in an SQLite file, loads them from CSV and ULS files, and
// answers vandrel's name lookup on a Unix-domain socket.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "callbookd/command_line.h"
#include "callbookd/commands.h"
#include "platform/error.h"
#include "platform/standard_streams.h"

namespace {

// A failure in plain words: what it concerns and what went wrong, as the
// place that raised it put it; the condition of its number only when it
// said nothing more.
std::string plain_words(const vandrel::Error& error) {
  if (!error.detail().empty()) return error.detail();
  return std::string(vandrel::error_condition(error.number()));
}

int run(const vandrel::callbook::Command& command) {
  using vandrel::callbook::Command;
  switch (command.kind) {
    case Command::Kind::kHelp:
      std::fputs(vandrel::callbook::kUsage, stdout);
      return 0;
    case Command::Kind::kVersion:
      std::printf("callbookd %s\n", CALLBOOKD_VERSION);
      return 0;
    case Command::Kind::kServe:
      vandrel::callbook::run_serve(command);
      return 0;
    case Command::Kind::kImport:
      return vandrel::callbook::run_import(command);
    case Command::Kind::kQuery:
      return vandrel::callbook::run_query(command);
    case Command::Kind::kShow:
      return vandrel::callbook::run_show(command);
    case Command::Kind::kStats:
      return vandrel::callbook::run_stats(command);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: the socket or the database must not take the
  // place of a closed stream.
  vandrel::platform::open_closed_standard_streams();
  std::vector<std::string> args(argv + 1, argv + argc);
  vandrel::callbook::Command command;
  try {
    command = vandrel::callbook::parse_command_line(args);
  } catch (const vandrel::Error& e) {
    std::fprintf(stderr, "callbookd: %s; see callbookd --help\n", plain_words(e).c_str());
    if (args.empty()) std::fputs(vandrel::callbook::kUsage, stderr);
    return 1;
  }
  try {
    return run(command);
  } catch (const vandrel::Error& e) {
    std::fprintf(stderr, "callbookd: %s\n", plain_words(e).c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "callbookd: out of memory\n");
  }
  return 1;
}
