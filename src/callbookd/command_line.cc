/*
 * Turns the argument strings into a Command, or throws. parse_command_line picks the kind from the
 * first argument, then walks the rest through Arguments, taking each option only for the commands
 * that know it. Every refusal goes through wrong(), which throws, so no half-filled Command is
 * returned. check() runs last, because whether --db or a call sign is missing shows only once all
 * the arguments are read, in whatever order they came.
 */
#include "callbookd/command_line.h"

#include <charconv>

#include "platform/error.h"

namespace vandrel::callbook {

const char kUsage[] =
    "usage: callbookd serve  --db FILE [--mux N] [--dir DIR]\n"
    "       callbookd import --db FILE [--replace] [--uls EN.dat]... [CSV]...\n"
    "       callbookd import --dry-run [--db FILE] [--uls EN.dat]... [CSV]...\n"
    "       callbookd query  [--mux N] [--dir DIR] [--repeat K] CALL...\n"
    "       callbookd show   --db FILE CALL...\n"
    "       callbookd stats  [--db FILE] [--mux N] [--dir DIR]\n"
    "       callbookd --help | --version\n"
    "The socket is DIR/N.sock; DIR defaults to $SAMAPI_DIR, else /run/samapi, and N to 153.\n";

namespace {

[[noreturn]] void wrong(const std::string& what) { throw Error(kIllegalFunctionCall, what); }

// Both bounds are inclusive. The whole text must be used up: "12x" stops from_chars at the x and
// is refused, as are an empty text, a leading blank or plus sign, and a number too large for a
// long.
long whole_number(const std::string& option, const std::string& text, long low, long high) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    wrong(option + " needs a whole number from " + std::to_string(low) + " to " +
          std::to_string(high));
  }
  return value;
}

// Walks the arguments after the command word.
class Arguments {
 public:
  // Keeps a reference, so the vector must outlive this object and stay unchanged; the strings
  // handed out point into it too.
  explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
  bool more() const { return next_ < args_.size(); }
  // Has no bounds check: call it only when more() is true.
  const std::string& take() { return args_[next_++]; }
  // Takes the next argument whatever it looks like, so in "--db --replace" the file is named
  // "--replace".
  const std::string& value_of(const std::string& option) {
    if (!more()) wrong(option + " needs a value");
    return take();
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 1;
};

void check(const Command& command) {
  using Kind = Command::Kind;
  bool needs_db = command.kind == Kind::kServe || command.kind == Kind::kShow ||
                  (command.kind == Kind::kImport && !command.dry_run);
  if (needs_db && command.db.empty()) wrong("--db FILE is needed");
  if (command.replace && command.dry_run) wrong("--replace and --dry-run do not go together");
  if (command.kind == Kind::kImport && command.files.empty()) {
    wrong("nothing to import: name CSV files or --uls EN.dat");
  }
  bool calls_wanted = command.kind == Kind::kQuery || command.kind == Kind::kShow;
  if (calls_wanted && command.calls.empty()) wrong("name a call sign to look up");
}

}  // namespace

Command parse_command_line(const std::vector<std::string>& args) {
  using Kind = Command::Kind;
  Command command;
  if (args.empty()) wrong("no command given");
  const std::string& word = args[0];
  // A fresh Command is already of kind kHelp; whatever follows the word is ignored.
  if (word == "--help" || word == "-h" || word == "help") return command;
  if (word == "--version" || word == "-V" || word == "version") {
    command.kind = Kind::kVersion;
    return command;
  }
  if (word == "serve") command.kind = Kind::kServe;
  else if (word == "import") command.kind = Kind::kImport;
  else if (word == "query") command.kind = Kind::kQuery;
  else if (word == "show") command.kind = Kind::kShow;
  else if (word == "stats") command.kind = Kind::kStats;
  else wrong("unknown command '" + word + "'");

  Arguments rest(args);
  bool options_end = false;
  while (rest.more()) {
    const std::string& arg = rest.take();
    // A lone "-" is a plain argument, and so is everything after the first "--", even a second
    // "--".
    bool option = !options_end && arg.size() > 1 && arg[0] == '-';
    bool serving = command.kind == Kind::kServe || command.kind == Kind::kQuery ||
                   command.kind == Kind::kStats;
    if (!option && command.kind == Kind::kImport) {
      // Shares one list with --uls, which keeps the two formats in the order given; that order
      // decides which file wins.
      command.files.push_back({ImportFile::Format::kCsv, arg});
    } else if (!option) {
      command.calls.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--db" && command.kind != Kind::kQuery) {
      command.db = rest.value_of(arg);
    } else if (arg == "--mux" && serving) {
      command.mux = static_cast<unsigned>(whole_number(arg, rest.value_of(arg), 1, 255));
    } else if (arg == "--dir" && serving) {
      command.dir = rest.value_of(arg);
    } else if (arg == "--uls" && command.kind == Kind::kImport) {
      command.files.push_back({ImportFile::Format::kUls, rest.value_of(arg)});
    } else if (arg == "--replace" && command.kind == Kind::kImport) {
      command.replace = true;
    } else if (arg == "--dry-run" && command.kind == Kind::kImport) {
      command.dry_run = true;
    } else if (arg == "--repeat" && command.kind == Kind::kQuery) {
      command.repeat = whole_number(arg, rest.value_of(arg), 1, 10'000'000);
    } else {
      wrong("unknown option '" + arg + "' for " + word);
    }
  }
  // The loop gathers plain arguments into calls for these two kinds as well, and they are refused
  // here, before check() can complain of a missing --db.
  if ((command.kind == Kind::kServe || command.kind == Kind::kStats) && !command.calls.empty()) {
    wrong(word + " takes no argument '" + command.calls[0] + "'");
  }
  check(command);
  return command;
}

}  // namespace vandrel::callbook
