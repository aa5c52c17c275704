#include "callbookd/commands.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "callbookd/callbook_store.h"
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
  if (!in) throw Error(kFileNotFound, path);
  return in;
}

void report(const std::string& path, const ImportCount& count) {
  std::printf("%s: %lld stored", path.c_str(), count.stored);
  if (count.skipped > 0) std::printf(", %lld skipped", count.skipped);
  std::printf("\n");
}

}  // namespace

void run_serve(const Command& command) {
  ServedCallbook callbook(command.db);
  ServeOptions options;
  options.mux = command.mux.value_or(lookup::kDefaultMultiplexNumber);
  options.socket_path = platform::multiplex_socket_path(socket_dir_from(command.dir), options.mux);
  options.refresh = [&callbook](Refresh how) { callbook.refresh(how); };
  serve(options, [&callbook](std::string_view call) { return callbook.find(call); });
}

void run_import(const Command& command) {
  CallbookStore store(command.db, CallbookStore::Access::kImport);
  store.begin();
  for (const std::string& path : command.csv_files) {
    std::ifstream in = open_input(path);
    report(path, import_csv(store, in, path));
    if (in.bad()) throw Error(kDeviceIoError, path);
  }
  for (const std::string& path : command.uls_files) {
    std::ifstream in = open_input(path);
    report(path, import_uls(store, in));
    if (in.bad()) throw Error(kDeviceIoError, path);
  }
  store.commit();
  std::printf("%s: %lld call signs\n", command.db.c_str(), store.size());
}

int run_query(const Command& command) {
  QueryEnv env(command.mux, command.dir);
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
      call = asked;
      name.clear();
      lookup::LookupSenderName(env, call, name);
    }
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %s\n", call.c_str(), name.empty() ? "(no name)" : name.c_str());
    if (command.repeat > 1) {
      std::printf("%ld lookups in %.1f ms: %.1f us each\n", command.repeat, took.count() / 1000,
                  took.count() / static_cast<double>(command.repeat));
    }
  }
  return 0;
}

}  // namespace vandrel::callbook
