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

int main(int argc, char** argv) {
  using vandrel::callbook::Command;
  try {
    Command command = vandrel::callbook::parse_command_line(
        std::vector<std::string>(argv + 1, argv + argc));
    switch (command.kind) {
      case Command::Kind::kHelp:
        std::fputs(vandrel::callbook::kUsage, stdout);
        return 0;
      case Command::Kind::kServe:
        vandrel::callbook::run_serve(command);
        return 0;
      case Command::Kind::kImport:
        vandrel::callbook::run_import(command);
        return 0;
      case Command::Kind::kQuery:
        return vandrel::callbook::run_query(command);
    }
  } catch (const vandrel::Error& e) {
    std::fprintf(stderr, "callbookd: %s\n", e.what());
    if (e.number() == vandrel::kIllegalFunctionCall && std::string(e.what()).find(" line ") == std::string::npos) {
      std::fputs(vandrel::callbook::kUsage, stderr);
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "callbookd: out of memory\n");
  }
  return 1;
}
