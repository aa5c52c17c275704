/*
 * Carries out the commands on top of the store, the importers and the lookup. Serving gives the
 * server callbacks that all reach one `ServedCallbook`. Importing runs all its files inside one
 * transaction, so an error in a later file also drops the rows of the earlier ones. Querying goes
 * through the multiplex call and the lookup function and does not open the database itself.
 */
#include "callbookd/commands.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <fstream>

#include "callbookd/callbook_store.h"
#include "callbookd/import_progress.h"
#include "callbookd/importer.h"
#include "callbookd/query_env.h"
#include "callbookd/served_callbook.h"
#include "callbookd/server.h"
#include "lookup/multiplex_number.h"
#include "lookup/sender_name_lookup.h"
#include "platform/error.h"
#include "platform/multiplex_client.h"

namespace vandrel::callbook {
namespace {

std::ifstream open_input(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(kFileNotFound, path + ": cannot be read: " + std::strerror(errno));
  return in;
}

// An unknown size is no error: the progress line then leaves out the total.
std::optional<uint64_t> size_of(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

void report(const std::string& path, const ImportCount& count) {
  std::printf("%s: %lld stored", path.c_str(), count.stored);
  if (count.skipped > 0) std::printf(", %lld skipped", count.skipped);
  std::printf("\n");
}

// `progress` keeps a pointer to the local stream `in`, so it must not be updated after this
// returns until `start` gives it another one.
ImportCount import_file(CallbookStore& store, const ImportFile& file, ImportProgress& progress) {
  std::ifstream in = open_input(file.path);
  progress.start(file.path, in, size_of(file.path));
  auto note = [&progress](long long stored) { progress.update(stored); };
  bool uls = file.format == ImportFile::Format::kUls;
  ImportCount count = uls ? import_uls(store, in, note) : import_csv(store, in, file.path, note);
  progress.clear();
  // To a reader of the stream a failed read can look like the end of the file; `bad` tells the two
  // apart. Raising here, before the commit, keeps a half-read file out of the database.
  if (in.bad()) throw Error(kDeviceIoError, file.path + ": read error");
  return count;
}

// What a sysop is told of a last line without a line end.
void tell_cut_line(const ImportFile& file, long long line) {
  bool uls = file.format == ImportFile::Format::kUls;
  std::fprintf(stderr, "callbookd: %s line %lld: the last line has no line end; %s\n",
               file.path.c_str(), line,
               uls ? "the file looks cut short, and the line was left out"
                   : "stored as it stands (is the file whole?)");
}

}  // namespace

void run_serve(const Command& command) {
  // The callbacks below hold this object by reference, so it must outlive the `serve` call.
  ServedCallbook callbook(command.db);
  ServeOptions options;
  options.mux = command.mux.value_or(lookup::kDefaultMultiplexNumber);
  options.socket_path = platform::multiplex_socket_path(socket_dir_from(command.dir), options.mux);
  options.refresh = [&callbook](Refresh how) { callbook.refresh(how); };
  options.answer_together = [&callbook](const std::function<void()>& work) { callbook.read_together(work); };
  serve(options, [&callbook](std::string_view call) { return callbook.find(call); });
}

void run_import(const Command& command) {
  CallbookStore store(command.db, CallbookStore::Access::kImport);
  ImportProgress progress(standard_error_is_terminal());
  // If anything raises before `commit`, `store` is destroyed with the transaction open and none of
  // the rows stay.
  store.begin();
  // In the order given, so that a later file wins for a call sign that two
  // files hold.
  for (const ImportFile& file : command.files) {
    ImportCount count = import_file(store, file, progress);
    report(file.path, count);
    if (count.cut_line) tell_cut_line(file, *count.cut_line);
    // A file without a single stored row, such as a CSV file holding only its header, is taken for
    // the wrong file and ends the whole import.
    if (count.stored == 0) {
      bool uls = file.format == ImportFile::Format::kUls;
      throw Error(kIllegalFunctionCall,
                  file.path + ": no row stored" +
                      (uls ? " (is it an EN.dat file of the ULS licence data?)"
                           : " (is it a CSV file of call,name rows?)") +
                      "; nothing of this import was stored");
    }
  }
  store.commit();
  // This counts the whole table, not this import: a call sign given twice adds two to the stored
  // rows but one here.
  std::printf("%s: %lld call signs\n", command.db.c_str(), store.size());
}

int run_query(const Command& command) {
  QueryEnv env(command.mux, command.dir);
  // The number is asked of `env`, since `command.mux` may hold none.
  unsigned mux = lookup::multiplex_number(env.get_env("SAMAPI"));
  // The lookup itself says nothing when no program answers; a sysop asking
  // wants to know, so the presence check is made once beforehand.
  uint16_t ax = env.multiplex(static_cast<uint16_t>(mux << 8), {}, {}).ax;
  if ((ax & 0xFF) != 0x01 || (ax >> 8) == 0) {
    std::fprintf(stderr, "callbookd: no callbook program answers on %s\n",
                 platform::multiplex_socket_path(env.socket_dir(), mux).c_str());
    return 1;
  }
  for (const std::string& asked : command.calls) {
    std::string call, name;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < command.repeat; ++i) {
      // Both are reset so that each round starts from the same input and no name is left over from
      // the round before.
      call = asked;
      name.clear();
      lookup::LookupSenderName(env, call, name);
    }
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %s\n", call.c_str(), name.empty() ? "(no name)" : name.c_str());
    if (command.repeat > 1) {
      // `took` is in microseconds: 1000 lookups in 50000 us print as 50.0 ms and 50.0 us each.
      std::printf("%ld lookups in %.1f ms: %.1f us each\n", command.repeat, took.count() / 1000,
                  took.count() / static_cast<double>(command.repeat));
    }
  }
  return 0;
}

}  // namespace vandrel::callbook
