#pragma once
// The system as an installation in another folder sees it: relative paths
// (the setup file, its home folder and area folders as the setup file
// names them, ERROR.LOG) are taken from that folder, so that
// `vandrel-report --setup /var/lib/vandrel/VANDCONF.CFG` reads what a run
// started there reads. Only what the report asks of the system is passed
// on; the rest is the system's own.

#include <string>

#include "platform/env.h"

namespace vandrel::report {

class FolderEnv final : public platform::Env {
 public:
  /// The installation of the setup file `setup_file`: its folder is the
  /// current one, and the setup file is found under its usual name.
  FolderEnv(platform::Env& env, std::string setup_file);

  /// `path` as seen from the folder: unchanged when it is absolute or
  /// names a drive.
  std::string in_folder(std::string_view path) const;

  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override {
    return env_.open_read(in_folder(path));
  }
  std::unique_ptr<platform::InputFile> open_read_whole(std::string_view path) override {
    return env_.open_read_whole(in_folder(path));
  }
  std::unique_ptr<platform::OutputFile> open_append(std::string_view path) override {
    return env_.open_append(in_folder(path));
  }
  std::unique_ptr<platform::OutputFile> open_create(std::string_view path) override {
    return env_.open_create(in_folder(path));
  }
  std::unique_ptr<platform::RawFile> open_raw(std::string_view path) override {
    return env_.open_raw(in_folder(path));
  }
  uint64_t file_length(std::string_view path) override { return env_.file_length(in_folder(path)); }
  void remove_file(std::string_view path) override { env_.remove_file(in_folder(path)); }
  void sync_written_files() override { env_.sync_written_files(); }
  std::vector<std::string> find_files(std::string_view pattern_path) override {
    return env_.find_files(in_folder(pattern_path));
  }
  bool file_exists(std::string_view path) override { return env_.file_exists(in_folder(path)); }
  std::vector<std::string> folder_file_names(std::string_view folder) override {
    return env_.folder_file_names(in_folder(folder));
  }
  bool folder_exists(std::string_view path) override { return env_.folder_exists(in_folder(path)); }
  platform::PathKind path_kind(std::string_view path) override {
    return env_.path_kind(in_folder(path));
  }
  platform::ClockReading now() override { return env_.now(); }
  std::string command_tail() override { return env_.command_tail(); }
  uint64_t free_memory() override { return env_.free_memory(); }
  platform::Console& console() override { return env_.console(); }
  std::string get_env(std::string_view name) override { return env_.get_env(name); }
  bool multiplex_post(std::vector<platform::MultiplexCall> calls) override {
    return env_.multiplex_post(std::move(calls));
  }
  std::vector<platform::MultiplexAnswer> multiplex_take(size_t count) override {
    return env_.multiplex_take(count);
  }

 private:
  platform::Env& env_;
  std::string setup_file_;
  std::string folder_;  // ends with a separator, or is empty
};

/// The folder of the file `path` with its separator; empty for a bare name.
std::string folder_of(std::string_view path);

}  // namespace vandrel::report
