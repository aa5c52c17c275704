// The Env of a Linux host: each service is delegated to the file that holds
// its concept; this file ties them together and keeps the per-process state
// (the program's arguments, the console, the files written).

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/caching_env.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/clock_reading.h"
#include "platform/dos_search.h"
#include "platform/linux/host_folder.h"
#include "platform/linux/host_path.h"
#include "platform/linux/owners.h"
#include "platform/multiplex_client.h"
#include "platform/linux/files.h"
#include "platform/linux/console.h"
#include "platform/linux/request_handover.h"
#include "platform/linux/resolved_paths.h"
#include "platform/linux/run_lock.h"
#include "platform/linux/stop_signals.h"
#include "platform/linux/written_files.h"

namespace vandrel::platform {
namespace {

std::string join_arguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

// MemAvailable of /proc/meminfo in bytes; the free pages when it is missing
// (an old kernel or no /proc).
uint64_t available_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  while (meminfo >> key >> kilobytes) {
    if (key == "MemAvailable:") return kilobytes * 1024;
    meminfo.ignore(256, '\n');
  }
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
                                    : 0;
}

class LinuxEnv final : public Env {
 public:
  LinuxEnv(int argc, char** argv)
      : command_tail_(join_arguments(argc, argv)), console_(make_stdout_console()) {}

  // Every path is tried first as spelled, which costs nothing beyond the
  // call itself when it exists so (as it mostly does); only a path missing
  // in that spelling is looked for without regard to case.

  std::unique_ptr<InputFile> open_read(std::string_view path) override {
    return on_file(path, [](const std::string& host, Existing existing) {
      return open_input_file(host, existing);
    });
  }

  std::unique_ptr<OutputFile> open_append(std::string_view path) override {
    return open_output(path, OutputMode::kAppend);
  }

  std::unique_ptr<OutputFile> open_create(std::string_view path) override {
    return open_output(path, OutputMode::kCreate);
  }

  std::unique_ptr<RawFile> open_raw(std::string_view path) override {
    return open_written(path, [](const std::string& host, Existing existing) {
      return open_raw_file(host, existing);
    });
  }

  std::unique_ptr<RawFile> open_mapped(std::string_view path, size_t size) override {
    return open_written(
        path, [size](const std::string& host, Existing existing) { return open_mapped_file(host, size, existing); },
        /*early=*/false);
  }

  std::unique_ptr<RawFile> open_existing_raw(std::string_view path) override {
    return open_written(path, [](const std::string& host, Existing existing) {
      return open_existing_raw_file(host, existing);
    });
  }

  std::unique_ptr<RawFile> open_to_mend(std::string_view path) override {
    std::string host = host_path(path);
    forget_kept(host);
    return open_file_to_mend(host);
  }

  std::unique_ptr<SharedFile> open_shared(std::string_view path) override {
    return open_written(path, [](const std::string& host, Existing existing) {
      return open_shared_file(host, existing);
    });
  }

  uint64_t file_length(std::string_view path) override {
    return *on_file(path, [](const std::string& host, Existing existing) {
      return host_file_length(host, existing);
    });
  }

  void remove_file(std::string_view path) override {
    on_file(path, [](const std::string& host, Existing existing) { return remove_host_file(host, existing); });
  }

  std::string park_request_file(std::string_view path, InputFile& file) override {
    if (!read_state(file)) return {};  // a file served from memory: deleted by name
    std::string host = *on_file(path, [](const std::string& found, Existing existing) {
      return host_file_length(found, existing) ? std::optional<std::string>(found) : std::nullopt;
    });
    std::string parked = vandrel::platform::park_request_file(host);
    forget_resolutions_near(host);
    return parked;
  }

  bool writers_gone(InputFile& file) override {
    std::optional<ReadState> state = read_state(file);
    return !state || no_writer_holds(state->fd);
  }

  std::vector<std::string> handover_files(std::string_view path) override {
    return handover_files_of(host_path(path));
  }

  void sync_written_files() override { written_.sync_all(); }

  void replace_file(std::string_view from, std::string_view to) override {
    replace_host_file(from, to);
    forget_kept(host_path(to));
  }

  std::vector<std::string> find_files(std::string_view pattern_path) override {
    return search_files(pattern_path);
  }

  bool file_exists(std::string_view path) override { return plain_file_exists(path); }

  std::vector<std::string> folder_file_names(std::string_view folder) override {
    return host_folder_file_names(folder);
  }

  bool folder_exists(std::string_view path) override { return host_folder_exists(path); }

  PathKind path_kind(std::string_view path) override { return host_path_kind(path); }

  bool folder_allows(std::string_view path, FolderAccess access) override {
    return host_folder_allows(path, access);
  }

  bool file_allows(std::string_view path, FileAccess access) override {
    return host_file_allows(path, access);
  }

  std::string owner_name(std::string_view path) override { return host_owner_name(path); }

  std::string user_name() override { return host_user_name(); }

  bool runs_as_superuser() override { return host_runs_as_root(); }

  bool multiplex_silent() override { return multiplex_.silent(); }

  std::string multiplex_place(int number) override {
    return multiplex_socket_path(get_env("SAMAPI_DIR"), static_cast<unsigned>(number));
  }

  std::string drive_problem(char drive) override {
    std::string variable = std::string("VANDREL_DRIVE_") + drive;
    std::string folder = get_env(variable);
    if (folder.empty()) return "which is not mapped (set " + variable + ")";
    PathKind kind = host_path_kind(folder);
    if (kind == PathKind::kFolder) return {};
    return "mapped by " + variable + " to \"" + folder + "\", " +
           (kind == PathKind::kNothing ? "which does not exist" : "which is no folder");
  }

  std::unique_ptr<RunLock> lock_run(std::string_view path,
                                    std::chrono::milliseconds longest_wait) override {
    return lock_host_file(host_path(path), longest_wait);
  }

  void catch_stop_signals() override { catch_host_stop_signals(); }

  std::string stop_signal() override { return caught_stop_signal(); }

  ClockReading now() override { return read_local_clock(); }

  std::string command_tail() override { return command_tail_; }

  std::string get_env(std::string_view name) override {
    if (name.find('\0') != std::string_view::npos) return {};
    const char* value = std::getenv(std::string(name).c_str());
    return value == nullptr ? std::string() : std::string(value);
  }

  uint64_t free_memory() override { return available_memory(); }

  Console& console() override { return *console_; }

  bool multiplex_post(std::vector<MultiplexCall> calls) override {
    return multiplex_.post(socket_dir(), std::move(calls));
  }

  bool multiplex_absent(unsigned mux) override { return multiplex_.absent(socket_dir(), mux); }

  std::vector<MultiplexAnswer> multiplex_take(size_t count) override {
    return multiplex_.take(count);
  }

 private:
  // Runs `use` (host path, Existing) on the file `path` names: as spelled
  // first, then in the spelling found without regard to case. When the
  // entry found so is no regular file but a regular file whose name differs
  // only in case stands beside it (a file `readme.txt` beside a folder
  // `README.TXT`), `use` runs on that file: it is the one the directory
  // search finds under the name, so a name the search gave never ends at
  // the folder.
  template <class Use>
  auto on_file(std::string_view path, Use use) -> decltype(use(std::string(), Existing::kOnly)) {
    std::string host = exact_host_path(path);
    try {
      if (auto result = use(host, Existing::kOnly)) return result;
      host = host_path(path);
      return use(host, Existing::kAny);
    } catch (const Error&) {
      if (std::optional<std::string> file = regular_file_in_other_case(host)) return use(*file, Existing::kAny);
      throw;
    }
  }

  std::unique_ptr<OutputFile> open_output(std::string_view path, OutputMode mode) {
    return open_written(path, [mode](const std::string& host, Existing existing) {
      return open_output_file(host, mode, existing);
    });
  }

  // Opens a file that may be written with `open` (host path, Existing): as
  // spelled first, then in the spelling found without regard to case, and
  // notes it among the files to force to stable storage.
  template <class Open>
  auto open_written(std::string_view path, Open open, bool early = true)
      -> decltype(open(std::string(), Existing::kOnly)) {
    // The same few paths are written for every message: their host paths
    // are spelled into the room the last one left.
    thread_local std::string host;
    exact_host_path_into(path, host);
    auto file = open(host, Existing::kOnly);
    if (!file) {
      host = host_path(path);
      file = open(host, Existing::kAny);
    }
    written_.remember(host, early);
    forget_kept(host);
    return file;
  }

  // A path whose spelling this run's own entry may change is looked for
  // afresh (what is kept of a file's bytes is the caches' above, which
  // forget it themselves: platform/caching_env.h).
  void forget_kept(const std::string& host) { forget_resolutions_near(host); }

  std::string command_tail_;
  std::unique_ptr<Console> console_;
  WrittenFiles written_;
  MultiplexClient multiplex_;  // one connection to the companion for the run
  std::optional<std::string> socket_dir_;  // SAMAPI_DIR, once read

  // An empty SAMAPI_DIR stands for the default folder of the sockets. Read
  // at the first call: nothing in a run changes it.
  const std::string& socket_dir() {
    if (!socket_dir_) socket_dir_ = get_env("SAMAPI_DIR");
    return *socket_dir_;
  }
};

}  // namespace

std::unique_ptr<Env> make_host_env(int argc, char** argv) {
  // A BBS that closes its end of our standard output must not kill the run
  // half way through a reply: console writes then fail quietly instead.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) must end the run as a full disk does, as
  // an abort with error 61, not kill it half way through a reply: writes
  // past the limit then fail with EFBIG instead.
  std::signal(SIGXFSZ, SIG_IGN);
  // While the run holds a lease on a file (to cut back a reply when no one
  // else has the reply file open, to ask whether a writer still holds the
  // request file), another program that opens the file makes the kernel
  // send the holder SIGIO, whose default ends the process. The opener just
  // waits until the lease goes, a moment later: the signal says nothing the
  // run needs to hear.
  std::signal(SIGIO, SIG_IGN);
  return std::make_unique<CachingEnv>(std::make_unique<LinuxEnv>(argc, argv), make_host_cache_hooks());
}

}  // namespace vandrel::platform
