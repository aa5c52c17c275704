/*
 * Carries out the parsed commands: import writes through an ImportTarget, show reads the database
 * directly, serve hands a ServedCallbook to the server loop, and query and stats ask a running
 * server over the multiplex call. An import passes each file through store_file and read_file, and
 * only the closing target.finish() completes it; every failure on the way is thrown past that
 * call. A dry run shares read_file but passes no store. Reports go to standard output, while
 * warnings, and the bad rows of a real import, go to standard error.
 */
#include "callbookd/commands.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <fstream>

#include "callbookd/call_answer.h"
#include "callbookd/call_sign.h"
#include "callbookd/callbook_store.h"
#include "callbookd/figures.h"
#include "callbookd/import_progress.h"
#include "callbookd/import_target.h"
#include "callbookd/importer.h"
#include "callbookd/interruption.h"
#include "callbookd/name_cut.h"
#include "callbookd/query_env.h"
#include "callbookd/served_callbook.h"
#include "callbookd/server.h"
#include "lookup/multiplex_number.h"
#include "lookup/sender_name_lookup.h"
#include "platform/error.h"
#include "platform/multiplex_call.h"
#include "platform/multiplex_client.h"

namespace vandrel::callbook {
namespace {

// Opened as binary so that the readers see the line ends as they stand in the file.
std::ifstream open_input(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(kFileNotFound, path + ": cannot be read: " + std::strerror(errno));
  return in;
}

// Nothing when the size cannot be told; the error_code overload keeps that from throwing, so the
// import goes on without it.
std::optional<uint64_t> size_of(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

bool is_uls(const ImportFile& file) { return file.format == ImportFile::Format::kUls; }

// The file as the import record names it: a path that stays true when the
// sysop is elsewhere.
std::string recorded_path(const std::string& path) {
  // Joins a relative path to the current folder and resolves dots in the text alone, without
  // following links: "../b/x.csv" given in /home/a becomes /home/b/x.csv. If the current folder
  // cannot be found, the path is kept as given.
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

[[noreturn]] void stopped() {
  throw Error(kStoppedBySignal, "stopped by request; nothing of this import was stored");
}

// Reads one file from open to end, for real and dry imports alike; a null store means that rows
// are only read and counted. The importer reports its row count through note, which is also where
// a stop request is noticed: stopped() throws from there, out through the importer.
ImportCount read_file(CallbookStore* store, const ImportFile& file, ImportProgress& progress) {
  std::ifstream in = open_input(file.path);
  progress.start(file.path, in, size_of(file.path));
  auto note = [&progress](long long rows) {
    if (InterruptWatch::interrupted()) stopped();
    progress.update(rows);
  };
  ImportCount count = is_uls(file) ? import_uls(store, in, note) : import_csv(store, in, file.path, note);
  progress.clear();
  // To the CSV reader a failed read looks like the end of the input. Without this check a file cut
  // short by a device error would pass as whole.
  if (in.bad()) throw Error(kDeviceIoError, file.path + ": read error");
  return count;
}

// What a file held: "EN.dat: 3 stored (1 without a name), 2 passed over, 1 bad".
std::string summary(const ImportFile& file, const ImportCount& count, bool dry_run) {
  std::string text = file.path + ": " + std::to_string(count.stored) + (dry_run ? " to store" : " stored");
  if (count.no_name > 0) text += " (" + std::to_string(count.no_name) + " without a name)";
  if (count.passed > 0) text += ", " + std::to_string(count.passed) + " passed over";
  if (count.bad > 0) text += ", " + std::to_string(count.bad) + " bad";
  return text;
}

// The bad rows of a file, the first `kBadRowsListed` by line, then how many
// there are in all.
void list_bad_rows(std::FILE* out, const char* lead, const ImportFile& file, const ImportCount& count) {
  for (const BadRow& row : count.bad_rows) {
    std::fprintf(out, "%s%s line %lld: %s\n", lead, file.path.c_str(), row.line, row.why.c_str());
  }
  // The list is capped but count.bad is not: with 30 bad rows and 20 kept, 20 lines are printed,
  // then "30 bad rows in all, the first 20 listed".
  if (count.bad > static_cast<long long>(count.bad_rows.size())) {
    std::fprintf(out, "%s%s: %lld bad rows in all, the first %zu listed\n", lead, file.path.c_str(),
                 count.bad, count.bad_rows.size());
  }
}

// What a sysop is told of a CSV file's last line without a line end (an
// EN.dat file's is a bad row).
void tell_cut_line(const ImportFile& file, const ImportCount& count) {
  if (is_uls(file) || !count.cut_line) return;
  std::fprintf(stderr, "callbookd: %s line %lld: the last line has no line end; stored as it stands (is the file whole?)\n",
               file.path.c_str(), *count.cut_line);
}

// Goes through all the files even when some have bad rows, so one run shows everything. Bad rows
// of either format make the exit status 1, although a real import refuses only CSV files for them.
// The rows go to standard output, being the result asked for.
int dry_run(const Command& command) {
  // The database the import would go to is looked at too: a file that is
  // no callbook would refuse it.
  if (!command.db.empty()) CallbookStore::inspect(command.db);
  ImportProgress progress(standard_error_is_terminal());
  long long bad = 0;
  for (const ImportFile& file : command.files) {
    ImportCount count = read_file(nullptr, file, progress);
    list_bad_rows(stdout, "", file, count);
    tell_cut_line(file, count);
    std::printf("%s\n", summary(file, count, true).c_str());
    bad += count.bad;
  }
  std::printf("%lld bad rows; nothing was stored\n", bad);
  return bad > 0 ? 1 : 0;
}

// Stores one file between start_file and finish_file. A throw in between skips finish_file, the
// remaining files and the final target.finish().
void store_file(ImportTarget& target, const ImportFile& file, ImportProgress& progress) {
  CallbookStore& store = target.store();
  store.start_file(recorded_path(file.path), is_uls(file) ? "uls" : "csv", target.replaces());
  ImportCount count = read_file(&store, file, progress);
  list_bad_rows(stderr, "callbookd: ", file, count);
  tell_cut_line(file, count);
  // One bad row refuses a CSV file, and the import with it; bad rows of an EN.dat file are listed
  // and the rest is kept. The rows are listed before the throw, so the sysop can mend them all at
  // once.
  bool refused = count.bad > 0 && !is_uls(file);
  if (!refused) std::printf("%s\n", summary(file, count, false).c_str());
  if (refused) {
    throw Error(kIllegalFunctionCall, file.path + ": " + std::to_string(count.bad) +
                                          " bad rows; nothing of this import was stored");
  }
  // A file that gives no row at all is taken for the wrong kind of file rather than for an empty
  // success.
  if (count.stored == 0) {
    throw Error(kIllegalFunctionCall,
                file.path + ": no row stored" +
                    (is_uls(file) ? " (is it an EN.dat file of the ULS licence data?)"
                                  : " (is it a CSV file of call,name rows?)") +
                    "; nothing of this import was stored");
  }
  store.finish_file(count.stored);
}

// "John", "held without a name".
std::string shown_name(const std::string& name) {
  // Differs from "not held" in run_show: the call sign is there, only its name is empty. A name
  // longer than an answer can carry is shown in full, followed by the cut form.
  if (name.empty()) return "held without a name";
  std::string cut = cut_name(name, kAnsweredNameSize);
  return cut == name ? name : name + " (answered as " + cut + ")";
}

std::string shown_import(const std::optional<ImportRecord>& from) {
  if (!from) return "stored before imports were recorded";
  return "import " + std::to_string(from->run) + " of " + from->time + " UTC, " +
         (from->replaced ? "replaced" : "merged") + ", from " + from->file;
}

}  // namespace

// The callbacks hold callbook by reference, so it must stay alive until serve returns; as a local
// declared before the options, it does.
void run_serve(const Command& command) {
  ServedCallbook callbook(command.db);
  ServeOptions options;
  options.mux = command.mux.value_or(lookup::kDefaultMultiplexNumber);
  options.socket_path = platform::multiplex_socket_path(socket_dir_from(command.dir), options.mux);
  options.refresh = [&callbook](Refresh how) { callbook.refresh(how); };
  options.answer_together = [&callbook](const std::function<void()>& work) { callbook.read_together(work); };
  options.figures = [&callbook] { return callbook.figures(); };
  serve(options, [&callbook](std::string_view call) { return callbook.find(call); });
}

// The watch is made first and lives to the end, so it covers the dry run and the real import
// alike.
int run_import(const Command& command) {
  InterruptWatch watch;
  if (command.dry_run) return dry_run(command);
  ImportTarget target(command.db, command.replace);
  ImportProgress progress(standard_error_is_terminal());
  // In the order given, so that a later file wins for a call sign that two
  // files hold.
  for (const ImportFile& file : command.files) store_file(target, file, progress);
  // A stop request is otherwise noticed only while rows are being read; this catches one that came
  // after the last report, before finish() makes the import final.
  if (InterruptWatch::interrupted()) stopped();
  // The figures are taken from the store before finish(), but printed only after it returns, so
  // the line never announces an import that failed at the last step.
  Held held = target.store().held();
  bool replaced = target.replaces();
  target.finish();
  std::printf("%s: %lld call signs, %lld of them with a name (%s)\n", command.db.c_str(), held.calls,
              held.named, replaced ? "replaced" : "merged");
  return 0;
}

int run_query(const Command& command) {
  QueryEnv env(command.mux, command.dir);
  unsigned mux = lookup::multiplex_number(env.get_env("SAMAPI"));
  // The lookup itself says nothing when no program answers; a sysop asking
  // wants to know, so the presence check is made once beforehand.
  uint16_t ax = platform::multiplex_call(env, static_cast<uint16_t>(mux << 8), {}, {}).ax;
  // The number travels in the high byte and the function, here 0, in the low one: 153 is sent as
  // 0x9900. A program counts as present only if the low byte of the answer is 1 and the high byte
  // is not zero.
  if ((ax & 0xFF) != 0x01 || (ax >> 8) == 0) {
    std::fprintf(stderr, "callbookd: no callbook program answers on %s\n",
                 platform::multiplex_socket_path(env.socket_dir(), mux).c_str());
    return 1;
  }
  for (const std::string& asked : command.calls) {
    std::string call, name;
    auto start = std::chrono::steady_clock::now();
    // Both strings are set afresh each round, so that every lookup starts from the call sign as
    // typed and no name is left over from the round before. This small cost is part of the
    // measured time.
    for (long i = 0; i < command.repeat; ++i) {
      call = asked;
      name.clear();
      lookup::LookupSenderName(env, call, name);
    }
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %s\n", call.c_str(), name.empty() ? "(no name)" : name.c_str());
    if (command.repeat > 1) {
      // The time is held in microseconds: 1000 lookups in 50000 us print as 50.0 ms and 50.0 us
      // each.
      std::printf("%ld lookups in %.1f ms: %.1f us each\n", command.repeat, took.count() / 1000,
                  took.count() / static_cast<double>(command.repeat));
    }
  }
  return 0;
}

// An unusable call sign sets the status to 1 but does not stop the others; one that is merely not
// held leaves the status alone.
int run_show(const Command& command) {
  CallbookStore store(command.db, CallbookStore::Access::kLookup);
  int status = 0;
  for (const std::string& asked : command.calls) {
    auto call = normal_call(asked);
    if (!call) {
      std::printf("%s: no usable call sign\n", asked.c_str());
      status = 1;
      continue;
    }
    auto entry = store.entry(*call);
    if (!entry) {
      std::printf("%s: not held\n", call->c_str());
      continue;
    }
    std::printf("%s: %s; %s\n", call->c_str(), shown_name(entry->name).c_str(),
                shown_import(entry->from).c_str());
  }
  return status;
}

// Asks the server first and opens the database only when no figures come back. Status 1 means that
// there was neither a server nor a --db to fall back on.
int run_stats(const Command& command) {
  QueryEnv env(command.mux, command.dir);
  unsigned mux = lookup::multiplex_number(env.get_env("SAMAPI"));
  std::string socket = platform::multiplex_socket_path(env.socket_dir(), mux);
  platform::MultiplexAnswer answer =
      platform::multiplex_call(env, static_cast<uint16_t>(mux << 8 | kFiguresFunction), {},
                               std::string(4096, '\0'));
  // Only this exact word counts as an answer, 0x9901 for number 153. The text then ends at the
  // first zero byte of the buffer, or fills it whole if there is none.
  if (answer.ax == static_cast<uint16_t>(mux << 8 | 0x01)) {
    std::printf("server on %s:\n%s", socket.c_str(), answer.es_di.substr(0, answer.es_di.find('\0')).c_str());
    return 0;
  }
  std::printf("no server gives its figures on %s\n", socket.c_str());
  if (command.db.empty()) return 1;
  CallbookStore store(command.db, CallbookStore::Access::kLookup);
  std::printf("%s", callbook_figures(store, command.db).c_str());
  return 0;
}

}  // namespace vandrel::callbook
