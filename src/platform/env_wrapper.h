#pragma once
// An Env that hands every call to another Env (its target), for an Env that
// changes a few calls of the one below it: a double that injects faults, the
// reply preview that keeps the reply, the report's Env rooted in another
// folder, a cache in front of the host. It overrides those calls and
// inherits the rest, so that every other call, the speed hooks included,
// reaches the target as it would without the wrapper, never a default body
// of `Env`. A call added to `Env` is added here too (the test
// EnvWrapper.EveryCallReachesTheWrappedEnv holds the list).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace vandrel::platform {

class EnvWrapper : public Env {
 public:
  /// Hands every call to `target`, which must outlive this Env.
  explicit EnvWrapper(Env& target) : target_(&target) {}
  /// Hands every call to `target`, which this Env owns.
  explicit EnvWrapper(std::unique_ptr<Env> target) : owned_(std::move(target)), target_(owned_.get()) {}

  /// The Env every call goes to.
  Env& target() const { return *target_; }

  // The environment and the multiplex call.
  std::string get_env(std::string_view name) override { return target_->get_env(name); }
  bool multiplex_post(std::vector<MultiplexCall> calls) override {
    return target_->multiplex_post(std::move(calls));
  }
  std::vector<MultiplexAnswer> multiplex_take(size_t count) override {
    return target_->multiplex_take(count);
  }
  bool multiplex_silent() override { return target_->multiplex_silent(); }
  bool multiplex_absent(unsigned mux) override { return target_->multiplex_absent(mux); }

  // Files read.
  std::unique_ptr<InputFile> open_read(std::string_view path) override { return target_->open_read(path); }
  std::unique_ptr<InputFile> open_read_whole(std::string_view path) override {
    return target_->open_read_whole(path);
  }
  uint64_t file_length(std::string_view path) override { return target_->file_length(path); }
  std::unique_ptr<FolderLengths> folder_lengths(std::string_view folder) override {
    return target_->folder_lengths(folder);
  }

  // Files written, at their end or at positions, and mended.
  std::unique_ptr<OutputFile> open_append(std::string_view path) override {
    return target_->open_append(path);
  }
  std::unique_ptr<OutputFile> open_create(std::string_view path) override { return target_->open_create(path); }
  std::unique_ptr<RawFile> open_raw(std::string_view path) override { return target_->open_raw(path); }
  std::unique_ptr<RawFile> open_mapped(std::string_view path, size_t size) override {
    return target_->open_mapped(path, size);
  }
  std::unique_ptr<RawFile> open_existing_raw(std::string_view path) override {
    return target_->open_existing_raw(path);
  }
  std::unique_ptr<RawFile> open_to_mend(std::string_view path) override { return target_->open_to_mend(path); }
  std::unique_ptr<SharedFile> open_shared(std::string_view path) override { return target_->open_shared(path); }
  void remove_file(std::string_view path) override { target_->remove_file(path); }

  // The end of the request file.
  std::string park_request_file(std::string_view path, InputFile& file) override {
    return target_->park_request_file(path, file);
  }
  bool writers_gone(InputFile& file) override { return target_->writers_gone(file); }
  std::vector<std::string> handover_files(std::string_view path) override {
    return target_->handover_files(path);
  }
  void sync_written_files() override { target_->sync_written_files(); }
  void replace_file(std::string_view from, std::string_view to) override { target_->replace_file(from, to); }

  // The directory search and the questions for reports.
  std::vector<std::string> find_files(std::string_view pattern_path) override {
    return target_->find_files(pattern_path);
  }
  bool file_exists(std::string_view path) override { return target_->file_exists(path); }
  std::vector<std::string> folder_file_names(std::string_view folder) override {
    return target_->folder_file_names(folder);
  }
  bool folder_exists(std::string_view path) override { return target_->folder_exists(path); }
  PathKind path_kind(std::string_view path) override { return target_->path_kind(path); }
  bool folder_allows(std::string_view path, FolderAccess access) override {
    return target_->folder_allows(path, access);
  }
  bool file_allows(std::string_view path, FileAccess access) override {
    return target_->file_allows(path, access);
  }
  std::string owner_name(std::string_view path) override { return target_->owner_name(path); }
  std::string user_name() override { return target_->user_name(); }
  bool runs_as_superuser() override { return target_->runs_as_superuser(); }
  std::string multiplex_place(int number) override { return target_->multiplex_place(number); }
  std::string drive_problem(char drive) override { return target_->drive_problem(drive); }

  // One run at a time, and an end on request.
  std::unique_ptr<RunLock> lock_run(std::string_view path, std::chrono::milliseconds longest_wait) override {
    return target_->lock_run(path, longest_wait);
  }
  void catch_stop_signals() override { target_->catch_stop_signals(); }
  std::string stop_signal() override { return target_->stop_signal(); }

  // The rest of the machine.
  ClockReading now() override { return target_->now(); }
  std::string command_tail() override { return target_->command_tail(); }
  uint64_t free_memory() override { return target_->free_memory(); }
  Console& console() override { return target_->console(); }

 private:
  std::unique_ptr<Env> owned_;
  Env* target_;
};

}  // namespace vandrel::platform
