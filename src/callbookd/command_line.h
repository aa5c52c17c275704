#pragma once
// The command line of callbookd:
//
//   callbookd serve  --db FILE [--mux N] [--dir DIR]
//   callbookd import --db FILE [--replace] [--uls EN.dat]... [CSV]...
//   callbookd import --dry-run [--db FILE] [--uls EN.dat]... [CSV]...
//   callbookd query  [--mux N] [--dir DIR] [--repeat K] CALL...
//   callbookd show   --db FILE CALL...
//   callbookd stats  [--db FILE] [--mux N] [--dir DIR]
//   callbookd --help | --version
//
// `query` makes the name lookup exactly as vandrel does, through the socket,
// for a sysop to check the setup (and for timing, with --repeat); `show`
// reads the database itself, with no server needed.

#include <optional>
#include <string>
#include <vector>

namespace vandrel::callbook {

/// The usage text, for --help and for a wrong command line.
extern const char kUsage[];

/// A file to import, in the order of the command line (later files win).
struct ImportFile {
  enum class Format { kCsv, kUls };
  Format format = Format::kCsv;
  std::string path;
  bool operator==(const ImportFile&) const = default;
};

struct Command {
  enum class Kind { kHelp, kVersion, kServe, kImport, kQuery, kShow, kStats };
  Kind kind = Kind::kHelp;
  std::string db;
  std::optional<unsigned> mux;      ///< 1 to 255
  std::optional<std::string> dir;   ///< the folder of the sockets
  std::vector<ImportFile> files;
  std::vector<std::string> calls;
  long repeat = 1;
  bool replace = false;  ///< import: the callbook becomes exactly the files' calls
  bool dry_run = false;  ///< import: read and check only
};

/// The command that the arguments (without the program name) give. Raises
/// error 5 with a line on what is wrong, also for no arguments at all.
Command parse_command_line(const std::vector<std::string>& args);

}  // namespace vandrel::callbook
