#pragma once
// The system as a reply preview (`vandrel --try`) sees it: every reading
// goes through to the real one, and no writing does. What is appended to
// the one file being previewed (the reply or hold file) is kept in memory
// for the caller to show; every other write goes nowhere, as if made, so
// that the answering step runs as in a real run: a trailer file it would
// create reads as empty, a rotation counter it would rewrite keeps its old
// value on disk. No lock is taken, no stop signal caught, no file mended,
// parked, renamed, removed or synced, and the run journal's writes stay in
// memory. Written on the forwarding wrapper: each call it does not change
// (the readings, the questions, the clock, the multiplex call) is the
// system's own.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env_wrapper.h"
#include "platform/unlocked_shared_file.h"

namespace vandrel {

/// An input file of the bytes `bytes`, read from its start.
std::unique_ptr<platform::InputFile> bytes_input(std::string bytes);

class PreviewEnv final : public platform::EnvWrapper {
 public:
  /// Reads from `inner`, which must outlive this Env.
  explicit PreviewEnv(platform::Env& inner) : EnvWrapper(inner) {}

  /// From here, what is appended to `path` is kept in `previewed()`.
  void preview(std::string path) { previewed_path_ = std::move(path); }
  /// The bytes appended to the previewed file, less any taken back.
  const std::string& previewed() const { return previewed_; }

  // Reading, through to the system; a file this Env "made" that the system
  // lacks reads as empty.
  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override;
  std::unique_ptr<platform::InputFile> open_read_whole(std::string_view path) override;
  uint64_t file_length(std::string_view path) override;

  // Writing, kept or dropped.
  std::unique_ptr<platform::OutputFile> open_append(std::string_view path) override;
  std::unique_ptr<platform::OutputFile> open_create(std::string_view path) override;
  std::unique_ptr<platform::RawFile> open_raw(std::string_view path) override;
  std::unique_ptr<platform::RawFile> open_mapped(std::string_view path, size_t) override {
    return open_raw(path);
  }
  // Read with `open_read` and written through `open_raw`, both above.
  std::unique_ptr<platform::RawFile> open_existing_raw(std::string_view) override { return nullptr; }
  std::unique_ptr<platform::RawFile> open_to_mend(std::string_view) override { return nullptr; }
  /// Appends through `open_append` (kept or dropped), nothing to mend or cut.
  std::unique_ptr<platform::SharedFile> open_shared(std::string_view path) override {
    return platform::unlocked_shared_file(open_append(path), nullptr);
  }
  void remove_file(std::string_view) override {}
  std::string park_request_file(std::string_view, platform::InputFile&) override { return {}; }
  bool writers_gone(platform::InputFile&) override { return true; }
  std::vector<std::string> handover_files(std::string_view) override { return {}; }
  void sync_written_files() override {}
  void replace_file(std::string_view, std::string_view) override {}
  std::unique_ptr<platform::RunLock> lock_run(std::string_view, std::chrono::milliseconds) override {
    return std::make_unique<platform::RunLock>();
  }
  void catch_stop_signals() override {}
  std::string stop_signal() override { return {}; }

 private:
  template <typename Open>
  std::unique_ptr<platform::InputFile> read_or_made(std::string_view path, Open open);

  std::string previewed_path_;
  std::string previewed_;
  std::set<std::string, std::less<>> made_;  // files "created" here, empty unless the system has them
};

}  // namespace vandrel
