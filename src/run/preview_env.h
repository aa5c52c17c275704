#pragma once
// The system as a reply preview (`vandrel --try`) sees it: every reading
// goes through to the real one, and no writing does. What is appended to
// the one file being previewed (the reply or hold file) is kept in memory
// for the caller to show; every other write goes nowhere, as if made, so
// that the answering step runs as in a real run: a trailer file it would
// create reads as empty, a rotation counter it would rewrite keeps its old
// value on disk. No lock is taken, no file mended, parked, removed or
// synced, and the run journal's writes stay in memory.
//
// It forwards each call it does not change to the Env below, so a general
// forwarding wrapper can take its place once there is one.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel {

/// An input file of the bytes `bytes`, read from its start.
std::unique_ptr<platform::InputFile> bytes_input(std::string bytes);

class PreviewEnv final : public platform::Env {
 public:
  /// Reads from `inner`, which must outlive this Env.
  explicit PreviewEnv(platform::Env& inner) : inner_(inner) {}

  /// From here, what is appended to `path` is kept in `previewed()`.
  void preview(std::string path) { previewed_path_ = std::move(path); }
  /// The bytes appended to the previewed file, less any taken back.
  const std::string& previewed() const { return previewed_; }

  // Reading, through to the system; a file this Env "made" that the system
  // lacks reads as empty.
  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override;
  std::unique_ptr<platform::InputFile> open_read_whole(std::string_view path) override;
  uint64_t file_length(std::string_view path) override;
  std::unique_ptr<platform::FolderLengths> folder_lengths(std::string_view folder) override {
    return inner_.folder_lengths(folder);
  }
  std::vector<std::string> find_files(std::string_view pattern_path) override {
    return inner_.find_files(pattern_path);
  }
  bool file_exists(std::string_view path) override { return inner_.file_exists(path); }
  bool folder_exists(std::string_view path) override { return inner_.folder_exists(path); }
  platform::PathKind path_kind(std::string_view path) override { return inner_.path_kind(path); }
  bool folder_allows(std::string_view path, platform::FolderAccess access) override {
    return inner_.folder_allows(path, access);
  }
  bool file_allows(std::string_view path, platform::FileAccess access) override {
    return inner_.file_allows(path, access);
  }
  std::string owner_name(std::string_view path) override { return inner_.owner_name(path); }
  std::string user_name() override { return inner_.user_name(); }
  bool runs_as_superuser() override { return inner_.runs_as_superuser(); }
  std::string multiplex_place(int number) override { return inner_.multiplex_place(number); }
  std::string drive_problem(char drive) override { return inner_.drive_problem(drive); }

  // Writing, kept or dropped.
  std::unique_ptr<platform::OutputFile> open_append(std::string_view path) override;
  std::unique_ptr<platform::OutputFile> open_create(std::string_view path) override;
  std::unique_ptr<platform::RawFile> open_raw(std::string_view path) override;
  std::unique_ptr<platform::RawFile> open_mapped(std::string_view path, size_t) override {
    return open_raw(path);
  }
  std::unique_ptr<platform::RawFile> open_to_mend(std::string_view) override { return nullptr; }
  /// Appends through `open_append` (kept or dropped), nothing to mend or cut.
  std::unique_ptr<platform::SharedFile> open_shared(std::string_view path) override {
    return Env::open_shared(path);
  }
  void remove_file(std::string_view) override {}
  std::string park_request_file(std::string_view, platform::InputFile&) override { return {}; }
  bool writers_gone(platform::InputFile&) override { return true; }
  std::vector<std::string> handover_files(std::string_view) override { return {}; }
  void sync_written_files() override {}
  std::unique_ptr<platform::RunLock> lock_run(std::string_view, std::chrono::milliseconds) override {
    return std::make_unique<platform::RunLock>();
  }
  void catch_stop_signals() override {}
  std::string stop_signal() override { return {}; }

  // The rest of the machine, as it is.
  platform::ClockReading now() override { return inner_.now(); }
  std::string command_tail() override { return inner_.command_tail(); }
  uint64_t free_memory() override { return inner_.free_memory(); }
  platform::Console& console() override { return inner_.console(); }
  std::string get_env(std::string_view name) override { return inner_.get_env(name); }
  bool multiplex_post(std::vector<platform::MultiplexCall> calls) override {
    return inner_.multiplex_post(std::move(calls));
  }
  std::vector<platform::MultiplexAnswer> multiplex_take(size_t count) override {
    return inner_.multiplex_take(count);
  }
  bool multiplex_silent() override { return inner_.multiplex_silent(); }

 private:
  template <typename Open>
  std::unique_ptr<platform::InputFile> read_or_made(std::string_view path, Open open);

  platform::Env& inner_;
  std::string previewed_path_;
  std::string previewed_;
  std::set<std::string, std::less<>> made_;  // files "created" here, empty unless the system has them
};

}  // namespace vandrel
