#pragma once
// The system as an installation in another folder sees it: relative paths
// (the setup file, its home folder and area folders as the setup file
// names them, ERROR.LOG) are taken from that folder, so that
// `vandrel-report --setup /var/lib/vandrel/VANDCONF.CFG` reads what a run
// started there reads. Every call that takes a path is handed the path as
// seen from the folder; the rest go to the system unchanged.

#include <chrono>
#include <string>
#include <vector>

#include "platform/env_wrapper.h"

namespace vandrel::report {

class FolderEnv final : public platform::EnvWrapper {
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
  // The other calls that take a path, which the wrapper alone would hand on unchanged.
  std::unique_ptr<platform::RawFile> open_mapped(std::string_view path, size_t size) override {
    return env_.open_mapped(in_folder(path), size);
  }
  std::unique_ptr<platform::RawFile> open_existing_raw(std::string_view path) override { return env_.open_existing_raw(in_folder(path)); }
  std::unique_ptr<platform::RawFile> open_to_mend(std::string_view path) override { return env_.open_to_mend(in_folder(path)); }
  std::unique_ptr<platform::SharedFile> open_shared(std::string_view path) override { return env_.open_shared(in_folder(path)); }
  std::unique_ptr<platform::FolderLengths> folder_lengths(std::string_view folder) override {
    return env_.folder_lengths(in_folder(folder));
  }
  void replace_file(std::string_view from, std::string_view to) override {
    env_.replace_file(in_folder(from), in_folder(to));
  }
  std::string park_request_file(std::string_view path, platform::InputFile& file) override {
    return env_.park_request_file(in_folder(path), file);
  }
  std::vector<std::string> handover_files(std::string_view path) override { return env_.handover_files(in_folder(path)); }
  bool folder_allows(std::string_view path, platform::FolderAccess access) override {
    return env_.folder_allows(in_folder(path), access);
  }
  bool file_allows(std::string_view path, platform::FileAccess access) override {
    return env_.file_allows(in_folder(path), access);
  }
  std::string owner_name(std::string_view path) override { return env_.owner_name(in_folder(path)); }
  std::unique_ptr<platform::RunLock> lock_run(std::string_view path,
                                              std::chrono::milliseconds longest_wait) override {
    return env_.lock_run(in_folder(path), longest_wait);
  }

 private:
  platform::Env& env_;  // the target
  std::string setup_file_;
  std::string folder_;  // ends with a separator, or is empty
};

/// The folder of the file `path` with its separator; empty for a bare name.
std::string folder_of(std::string_view path);

}  // namespace vandrel::report
