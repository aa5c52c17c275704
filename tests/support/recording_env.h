/*
 * Each override hands its name and its arguments, turned to text, to note, which appends one line
 * to calls, and then gives a fixed answer. The files it opens are stubs without data, and the
 * length they report tells which open call made them: 1 and 2 for input files, 3 and 4 for output
 * files, 5 to 8 for raw files, 77 for a shared one. A test can thus check both ends of a forwarded
 * call: the line in calls, in order of arrival, and the answer that came back.
 */
#pragma once
// An Env that writes every call itself, notes each with its arguments
// ("open_mapped J 4096") and answers with what no default body answers, for
// tests of Envs written on the forwarding wrapper: whatever reaches it shows
// which call got through and with which paths.
//
// Header only, like memory_env.h.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "support/memory_env.h"

namespace vandrel::testing {
// A raw file that only says which it is, by its length.
struct MarkedRaw : platform::RawFile {
  explicit MarkedRaw(uint64_t mark) : mark(mark) {}
  uint64_t length() override { return mark; }
  // Gives no bytes even though length() reports the mark, so only the length tells two of these
  // files apart.
  std::string read_at(uint64_t, size_t) override { return {}; }
  void write_at(uint64_t, std::string_view) override {}
  void truncate(uint64_t) override {}
  void close() override {}
  uint64_t mark;
};

// An input file known by its length: 1 from open_read, 2 from open_read_whole. Reading it meets
// the end at once, whatever the length says.
struct MarkedInput : platform::InputFile {
  explicit MarkedInput(uint64_t mark) : mark(mark) {}
  size_t read(char*, size_t) override { return 0; }
  uint64_t length() override { return mark; }
  uint64_t mark;
};

// Output has no length() here, so the mark comes back through length_at_open: 3 from open_append,
// 4 from open_create. What is written is dropped.
struct MarkedOutput : platform::OutputFile {
  explicit MarkedOutput(uint64_t mark) : mark(mark) {}
  void write(std::string_view) override {}
  void sync() override {}
  void close() override {}
  std::optional<uint64_t> length_at_open() override { return mark; }
  uint64_t mark;
};

// Needs no mark of its own, since open_shared is the one call here that makes it; the fixed 77
// stays clear of the marks 1 to 8.
struct MarkedShared : platform::SharedFile {
  bool mendable() override { return true; }
  uint64_t length() override { return 77; }
  std::string read_at(uint64_t, size_t) override { return {}; }
  void append(std::string_view) override {}
  void truncate(uint64_t) override {}
  bool truncate_alone(uint64_t) override { return false; }
  void overwrite(uint64_t, std::string_view) override {}
  void close() override {}
};

// Answers 88 for whatever name is asked and leaves no line in calls; only the folder_lengths call
// that made it is noted.
struct MarkedLengths : platform::FolderLengths {
  uint64_t file_length(std::string_view) override { return 88; }
};

// Writes every call itself, notes each with its arguments and answers with
// what no default body answers.
class RecordingEnv : public platform::Env {
 public:
  // One line for each call, oldest first. Nothing here clears it, so a test that checks in stages
  // must clear it or count on from the earlier lines.
  std::vector<std::string> calls;
  RecordingConsole screen;

  // The comma runs note first and then yields the answer, which lets one return statement do both;
  // most overrides below use the same form.
  std::string get_env(std::string_view name) override { return note("get_env", name), "value"; }
  // Only the number of calls is noted, so three posted calls give "multiplex_post 3" and their
  // contents are dropped. The parameter's trailing underscore keeps it from hiding the member
  // calls, which note fills.
  bool multiplex_post(std::vector<platform::MultiplexCall> calls_) override {
    note("multiplex_post", std::to_string(calls_.size()));
    return true;
  }
  // The count is noted but does not shape the answer: one entry comes back whether 1 or 5 were
  // asked for.
  std::vector<platform::MultiplexAnswer> multiplex_take(size_t count) override {
    note("multiplex_take", std::to_string(count));
    return {platform::MultiplexAnswer{0x1234, "es"}};
  }
  bool multiplex_silent() override { return note("multiplex_silent", ""), true; }
  bool multiplex_absent(unsigned mux) override { return note("multiplex_absent", std::to_string(mux)), true; }

  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override {
    return note("open_read", path), std::make_unique<MarkedInput>(1);
  }
  std::unique_ptr<platform::InputFile> open_read_whole(std::string_view path) override {
    return note("open_read_whole", path), std::make_unique<MarkedInput>(2);
  }
  std::unique_ptr<platform::OutputFile> open_append(std::string_view path) override {
    return note("open_append", path), std::make_unique<MarkedOutput>(3);
  }
  std::unique_ptr<platform::OutputFile> open_create(std::string_view path) override {
    return note("open_create", path), std::make_unique<MarkedOutput>(4);
  }
  std::unique_ptr<platform::RawFile> open_raw(std::string_view path) override {
    return note("open_raw", path), std::make_unique<MarkedRaw>(5);
  }
  // The size follows the path after a space, so a wrapper that changes either one shows in the
  // line.
  std::unique_ptr<platform::RawFile> open_mapped(std::string_view path, size_t size) override {
    return note("open_mapped", std::string(path) + " " + std::to_string(size)), std::make_unique<MarkedRaw>(6);
  }
  std::unique_ptr<platform::RawFile> open_existing_raw(std::string_view path) override {
    return note("open_existing_raw", path), std::make_unique<MarkedRaw>(7);
  }
  std::unique_ptr<platform::RawFile> open_to_mend(std::string_view path) override {
    return note("open_to_mend", path), std::make_unique<MarkedRaw>(8);
  }
  std::unique_ptr<platform::SharedFile> open_shared(std::string_view path) override {
    return note("open_shared", path), std::make_unique<MarkedShared>();
  }
  uint64_t file_length(std::string_view path) override { return note("file_length", path), 9; }
  std::unique_ptr<platform::FolderLengths> folder_lengths(std::string_view folder) override {
    return note("folder_lengths", folder), std::make_unique<MarkedLengths>();
  }
  void remove_file(std::string_view path) override { note("remove_file", path); }
  // The file is noted by its length, which tells which object was passed on: one from open_read
  // here, parked under path J, gives "park_request_file J 1".
  std::string park_request_file(std::string_view path, platform::InputFile& file) override {
    return note("park_request_file", std::string(path) + " " + std::to_string(file.length())), ".PARKED";
  }
  bool writers_gone(platform::InputFile& file) override {
    return note("writers_gone", std::to_string(file.length())), false;
  }
  std::vector<std::string> handover_files(std::string_view path) override {
    // The vector type is spelled out because a bare braced list cannot stand after the comma
    // operator.
    return note("handover_files", path), std::vector<std::string>{".LEFT"};
  }
  void sync_written_files() override { note("sync_written_files", ""); }
  void replace_file(std::string_view from, std::string_view to) override {
    note("replace_file", std::string(from) + " " + std::string(to));
  }

  std::vector<std::string> find_files(std::string_view pattern_path) override {
    return note("find_files", pattern_path), std::vector<std::string>{"FOUND"};
  }
  bool file_exists(std::string_view path) override { return note("file_exists", path), true; }
  std::vector<std::string> folder_file_names(std::string_view folder) override {
    return note("folder_file_names", folder), std::vector<std::string>{"name"};
  }
  bool folder_exists(std::string_view path) override { return note("folder_exists", path), true; }
  platform::PathKind path_kind(std::string_view path) override { return note("path_kind", path), platform::PathKind::kOther; }
  // The access becomes a last letter, "w" for kWrite and "r" for any other value, so asking to
  // write to J gives "folder_allows J w". file_allows writes its line the same way.
  bool folder_allows(std::string_view path, platform::FolderAccess access) override {
    return note("folder_allows", std::string(path) + (access == platform::FolderAccess::kWrite ? " w" : " r")), false;
  }
  bool file_allows(std::string_view path, platform::FileAccess access) override {
    return note("file_allows", std::string(path) + (access == platform::FileAccess::kWrite ? " w" : " r")), false;
  }
  std::string owner_name(std::string_view path) override { return note("owner_name", path), "owner"; }
  std::string user_name() override { return note("user_name", ""), "user"; }
  bool runs_as_superuser() override { return note("runs_as_superuser", ""), true; }
  std::string multiplex_place(int number) override {
    return note("multiplex_place", std::to_string(number)), "place";
  }
  std::string drive_problem(char drive) override {
    return note("drive_problem", std::string(1, drive)), "problem";
  }

  // The wait is noted in milliseconds, whatever unit the caller used: two seconds on J give
  // "lock_run J 2000".
  std::unique_ptr<platform::RunLock> lock_run(std::string_view path, std::chrono::milliseconds longest_wait) override {
    note("lock_run", std::string(path) + " " + std::to_string(longest_wait.count()));
    return nullptr;  // held by another: no default answers so
  }
  void catch_stop_signals() override { note("catch_stop_signals", ""); }
  std::string stop_signal() override { return note("stop_signal", ""), "SIGHUP"; }

  platform::ClockReading now() override { return note("now", ""), platform::ClockReading{"01-02-2027", "03:04:05"}; }
  std::string command_tail() override { return note("command_tail", ""), "tail"; }
  uint64_t free_memory() override { return note("free_memory", ""), 42; }
  // The comma expression yields screen itself, not a copy, so the reference stays good as long as
  // this object lives. Only the request for the console is noted in calls, not what is later done
  // with it.
  platform::Console& console() override { return note("console", ""), screen; }

 private:
  // The space is added only when there are arguments, so a call without any is noted as its bare
  // name, such as "now". An empty path leaves the same bare name.
  void note(std::string_view call, std::string_view arguments) {
    calls.push_back(std::string(call) + (arguments.empty() ? "" : " ") + std::string(arguments));
  }
};

}  // namespace vandrel::testing
