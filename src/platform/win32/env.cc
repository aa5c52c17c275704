// The Env of a Windows host: each service is delegated to the file that
// holds its concept; this file ties them together and keeps the per-process
// state (the program's arguments, the console, the files written).

#include <string>

#include "platform/caching_env.h"
#include "platform/env.h"
#include "platform/clock_reading.h"
#include "platform/error.h"
#include "platform/win32/dir_search.h"
#include "platform/multiplex_client.h"
#include "platform/win32/host_path.h"
#include "platform/win32/console.h"
#include "platform/win32/files.h"
#include "platform/win32/run_lock.h"
#include "platform/win32/stop_signals.h"
#include "platform/win32/windows_api.h"
#include "platform/win32/written_files.h"

// The C runtime of MinGW-w64 may expand wild cards in the arguments before
// main sees them; the command tail must reach the program as it was typed.
extern "C" {
int _dowildcard = 0;
}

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

std::string environment_variable(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos ||
      name.find('=') != std::string_view::npos) {
    return {};
  }
  std::string key(name);
  std::string value(256, '\0');
  for (;;) {
    DWORD length = ::GetEnvironmentVariableA(key.c_str(), value.data(),
                                             static_cast<DWORD>(value.size()));
    if (length == 0) return {};  // not set, or set to nothing
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // the size asked for includes the closing 00h
  }
}

uint64_t available_memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

class Win32Env final : public Env {
 public:
  Win32Env(int argc, char** argv)
      : command_tail_(join_arguments(argc, argv)), console_(make_stdout_console()) {}

  // The small files read again and again and a listing's lengths are the
  // caches' above (platform/caching_env.h, over win32/cache_hooks.cc).
  std::unique_ptr<InputFile> open_read(std::string_view path) override {
    return open_input_file(native_path(path));
  }

  std::unique_ptr<OutputFile> open_append(std::string_view path) override {
    return open_written(path, OutputMode::kAppend);
  }

  std::unique_ptr<OutputFile> open_create(std::string_view path) override {
    return open_written(path, OutputMode::kCreate);
  }

  std::unique_ptr<SharedFile> open_shared(std::string_view path) override {
    std::string native = native_path(path);
    auto file = open_shared_file(native);
    written_.remember(native);
    return file;
  }

  std::unique_ptr<RawFile> open_raw(std::string_view path) override {
    std::string native = native_path(path);
    auto file = open_raw_file(native);
    written_.remember(native);
    return file;
  }

  // The rotating trailer line is read and its counter rewritten through one
  // open, where reading and writing it apart would take two.
  std::unique_ptr<RawFile> open_existing_raw(std::string_view path) override {
    std::string native = native_path(path);
    auto file = open_existing_raw_file(native);
    written_.remember(native);
    return file;
  }

  std::unique_ptr<RawFile> open_to_mend(std::string_view path) override {
    return open_file_to_mend(native_path(path));
  }

  uint64_t file_length(std::string_view path) override {
    return native_file_length(native_path(path));
  }

  void remove_file(std::string_view path) override { remove_native_file(native_path(path)); }

  // The request file is deleted by name, nothing is parked: the deletion of
  // a file that is open stays pending until its handles close, so a
  // writer's open meanwhile fails (and the BBS tries again once the file is
  // gone) rather than reaching a nameless file. No writer can then add to
  // it, and no earlier run leaves a handover file.
  std::string park_request_file(std::string_view, InputFile&) override { return {}; }
  bool writers_gone(InputFile&) override { return true; }
  std::vector<std::string> handover_files(std::string_view) override { return {}; }

  void replace_file(std::string_view from, std::string_view to) override {
    replace_native_file(native_path(from), native_path(to));
  }

  void sync_written_files() override { written_.sync_all(); }

  std::vector<std::string> find_files(std::string_view pattern_path) override {
    return search_files(pattern_path);
  }

  bool file_exists(std::string_view path) override { return plain_file_exists(path); }

  std::vector<std::string> folder_file_names(std::string_view folder) override {
    return platform::folder_file_names(folder);
  }

  bool folder_exists(std::string_view path) override { return native_folder_exists(path); }

  PathKind path_kind(std::string_view path) override { return native_path_kind(path); }

  // Windows grants access by access lists that only an attempt reveals, and
  // the check that asks writes nothing: every folder allows. Owners and the
  // superuser are not asked either: an administrator is held to those lists
  // like anyone, so a run of one leaves no file that the installation's user
  // could not write, and there is nothing to refuse.
  bool folder_allows(std::string_view, FolderAccess) override { return true; }
  std::string owner_name(std::string_view) override { return {}; }
  std::string user_name() override { return {}; }
  bool runs_as_superuser() override { return false; }

  // A file marked read-only refuses every writer, whatever its access list.
  bool file_allows(std::string_view path, FileAccess access) override {
    if (access != FileAccess::kWrite) return true;
    std::string native;
    try {
      native = native_path(path);
    } catch (const Error&) {
      return true;
    }
    DWORD attributes = ::GetFileAttributesA(native.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
           (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  }

  bool multiplex_silent() override { return multiplex_.silent(); }
  std::string multiplex_place(int number) override {
    return multiplex_socket_path(get_env("SAMAPI_DIR"), static_cast<unsigned>(number));
  }

  std::string drive_problem(char drive) override {
    const char root[] = {drive, ':', '\\', '\0'};
    return ::GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR ? "which does not exist" : "";
  }

  std::unique_ptr<RunLock> lock_run(std::string_view path,
                                    std::chrono::milliseconds longest_wait) override {
    return lock_native_file(native_path(path), longest_wait);
  }

  void catch_stop_signals() override { catch_console_stop_events(); }

  std::string stop_signal() override { return caught_stop_event(); }

  ClockReading now() override { return read_local_clock(); }

  std::string command_tail() override { return command_tail_; }

  std::string get_env(std::string_view name) override { return environment_variable(name); }

  uint64_t free_memory() override { return available_memory(); }

  Console& console() override { return *console_; }

  bool multiplex_post(std::vector<MultiplexCall> calls) override {
    return multiplex_.post(get_env("SAMAPI_DIR"), std::move(calls));
  }

  std::vector<MultiplexAnswer> multiplex_take(size_t count) override {
    return multiplex_.take(count);
  }

 private:
  std::unique_ptr<OutputFile> open_written(std::string_view path, OutputMode mode) {
    std::string native = native_path(path);
    auto file = open_output_file(native, mode);
    written_.remember(native);
    return file;
  }

  std::string command_tail_;
  std::unique_ptr<Console> console_;
  WrittenFiles written_;
  MultiplexClient multiplex_;  // one connection to the companion for the run
};

}  // namespace

std::unique_ptr<Env> make_host_env(int argc, char** argv) {
  // A drive without a medium must give its numbered error, not a dialog box
  // that waits for a sysop who is not there.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return std::make_unique<CachingEnv>(std::make_unique<Win32Env>(argc, argv), make_host_cache_hooks());
}

}  // namespace vandrel::platform
