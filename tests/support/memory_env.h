#pragma once
// A whole operating system in memory for tests and fuzz targets: files are
// held in a map by the path the program gives, the directory search matches
// the names of one folder by the DOS rules (or answers from a table a test
// sets up), the clock stands still and the console records what it is shown. Nothing touches the disk, so a run of
// the program over it is fast and repeatable.
//
// Paths are compared exactly as written: a test spells them as the program
// builds them ("HOME/VANDACT.LOG" for a vandhome_dir of "HOME/"). Folders
// are not modelled; every file can be created.
//
// Header only: the end-to-end tests share tests/support but do not link the
// program's library, so nothing here may be compiled into them.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/unlocked_shared_file.h"
#include "support/call_by_call.h"

namespace vandrel::testing {

/// A console that is no terminal and keeps every line it is shown.
class RecordingConsole : public platform::Console {
 public:
  std::vector<std::string> lines;  ///< status lines and messages, in order
  int bells = 0;

  bool is_terminal() override { return false; }
  platform::CursorPosition cursor() override { return {}; }
  void place_cursor(platform::CursorPosition) override {}
  void status_line(std::string_view text) override { lines.emplace_back(text); }
  void write(std::string_view text, bool) override { lines.emplace_back(text); }
  void bell() override { ++bells; }

  /// Whether some line holds `text`.
  bool shows(std::string_view text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
};

class MemoryEnv : public CallByCall<platform::Env> {
 public:
  using FileMap = std::map<std::string, std::string, std::less<>>;

  FileMap files;
  std::string tail;  ///< the command tail
  std::map<std::string, std::string, std::less<>> variables;
  RecordingConsole screen;
  int syncs = 0;
  /// Answers of the directory search by pattern path, in the order given; a
  /// pattern path not in the table is matched against `files`.
  std::map<std::string, std::vector<std::string>, std::less<>> searches;
  std::vector<std::string> searched;  ///< every pattern path searched for, in order
  std::vector<std::string> measured;  ///< every path whose length was asked, in order
  size_t existence_checks = 0;        ///< calls of `file_exists`

  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override {
    return std::make_unique<Input>(*this, std::string(path), existing(path));
  }
  std::unique_ptr<platform::OutputFile> open_append(std::string_view path) override {
    return std::make_unique<Output>(files[std::string(path)]);
  }
  std::unique_ptr<platform::OutputFile> open_create(std::string_view path) override {
    std::string& content = files[std::string(path)];
    content.clear();
    return std::make_unique<Output>(content);
  }
  std::unique_ptr<platform::RawFile> open_raw(std::string_view path) override {
    return std::make_unique<Raw>(files[std::string(path)]);
  }
  std::unique_ptr<platform::RawFile> open_to_mend(std::string_view path) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::make_unique<Raw>(it->second);
  }
  // No other writer shares the files: nothing to lock, and the file the
  // append made is there to mend.
  std::unique_ptr<platform::SharedFile> open_shared(std::string_view path) override {
    std::unique_ptr<platform::OutputFile> out = open_append(path);
    return platform::unlocked_shared_file(std::move(out), open_to_mend(path));
  }
  uint64_t file_length(std::string_view path) override {
    measured.emplace_back(path);
    return existing(path).size();
  }
  void remove_file(std::string_view path) override {
    auto it = files.find(path);
    if (it == files.end()) throw Error(kFileNotFound, path);
    files.erase(it);
  }
  // The request file goes by name: no writer can hold it open.
  std::string park_request_file(std::string_view, platform::InputFile&) override { return {}; }
  bool writers_gone(platform::InputFile&) override { return true; }
  std::vector<std::string> handover_files(std::string_view) override { return {}; }
  void sync_written_files() override { ++syncs; }
  void replace_file(std::string_view from, std::string_view to) override {
    std::string content = existing(from);
    files.erase(files.find(from));
    files[std::string(to)] = std::move(content);
  }

  std::vector<std::string> find_files(std::string_view pattern_path) override {
    searched.emplace_back(pattern_path);
    if (auto it = searches.find(pattern_path); it != searches.end()) return it->second;
    size_t cut = pattern_path.find_last_of("\\/");
    std::string_view folder = cut == std::string_view::npos ? "" : pattern_path.substr(0, cut + 1);
    std::string_view pattern = pattern_path.substr(folder.size());
    std::set<std::string> found;
    for (const auto& [path, content] : files) {
      if (!std::string_view(path).starts_with(folder)) continue;
      std::string_view name = std::string_view(path).substr(folder.size());
      if (name.find_first_of("\\/") != std::string_view::npos || !platform::is_valid_dos_name(name))
        continue;
      std::string upper = platform::dos_upper(name);
      if (platform::dos_match(upper, pattern)) found.insert(upper);
    }
    return {found.begin(), found.end()};
  }
  bool file_exists(std::string_view path) override {
    ++existence_checks;
    return files.count(path) > 0;
  }

  // Folders are not modelled: none is there to look at, and none refuses.
  std::vector<std::string> folder_file_names(std::string_view) override { return {}; }
  bool folder_exists(std::string_view) override { return false; }
  platform::PathKind path_kind(std::string_view path) override {
    return folder_exists(path) ? platform::PathKind::kFolder : platform::PathKind::kNothing;
  }
  bool folder_allows(std::string_view, platform::FolderAccess) override { return true; }
  bool file_allows(std::string_view, platform::FileAccess) override { return true; }
  // Nor are users: no owner, no user, no superuser.
  std::string owner_name(std::string_view) override { return {}; }
  std::string user_name() override { return {}; }
  bool runs_as_superuser() override { return false; }
  std::string multiplex_place(int) override { return {}; }
  std::string drive_problem(char) override { return {}; }

  // One run, and no signals: nothing else holds the lock, and no stop comes
  // (a test that wants one sets it through a FaultEnv).
  std::unique_ptr<platform::RunLock> lock_run(std::string_view, std::chrono::milliseconds) override {
    return std::make_unique<platform::RunLock>();
  }
  void catch_stop_signals() override {}
  std::string stop_signal() override { return {}; }

  platform::ClockReading now() override { return {"12-24-2026", "09:05:07"}; }
  std::string command_tail() override { return tail; }
  std::string get_env(std::string_view name) override {
    auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
  }
  uint64_t free_memory() override { return 1 << 20; }
  platform::Console& console() override { return screen; }

  /// The content of a file, or "" when it is missing.
  std::string read(std::string_view path) const {
    auto it = files.find(path);
    return it == files.end() ? std::string() : it->second;
  }

 protected:
  platform::MultiplexAnswer answer(platform::MultiplexCall call) override {
    return {call.ax, std::move(call.es_di)};  // no callsign database answers
  }

 private:
  const std::string& existing(std::string_view path) {
    auto it = files.find(path);
    if (it == files.end()) throw Error(kFileNotFound, path);
    return it->second;
  }

  // Reads a copy, so that writes to the same file while it is open cannot
  // move the data under the reader; `read_on` takes in what was appended.
  class Input : public platform::InputFile {
   public:
    Input(MemoryEnv& env, std::string path, std::string content)
        : env_(env), path_(std::move(path)), content_(std::move(content)) {}
    size_t read(char* buffer, size_t size) override {
      size_t n = content_.copy(buffer, size, at_);
      at_ += n;
      return n;
    }
    uint64_t length() override { return content_.size(); }
    void read_on() override {
      auto it = env_.files.find(path_);
      if (it != env_.files.end() && it->second.size() > content_.size())
        content_.append(it->second, content_.size());
    }

   private:
    MemoryEnv& env_;
    std::string path_;
    std::string content_;
    size_t at_ = 0;
  };

  // Map nodes stay where they are, so the reference outlives other inserts.
  class Output : public platform::OutputFile {
   public:
    explicit Output(std::string& content) : content_(content), start_(content.size()) {}
    void write(std::string_view bytes) override { content_.append(bytes); }
    void sync() override {}
    void close() override {}
    std::optional<uint64_t> length_at_open() override { return start_; }

   private:
    std::string& content_;
    size_t start_;
  };

  class Raw : public platform::RawFile {
   public:
    explicit Raw(std::string& content) : content_(content) {}
    uint64_t length() override { return content_.size(); }
    std::string read_at(uint64_t offset, size_t size) override {
      if (offset >= content_.size()) return {};
      return content_.substr(static_cast<size_t>(offset), size);
    }
    void write_at(uint64_t offset, std::string_view bytes) override {
      size_t end = static_cast<size_t>(offset) + bytes.size();
      if (content_.size() < end) content_.resize(end, '\0');
      content_.replace(static_cast<size_t>(offset), bytes.size(), bytes);
    }
    void truncate(uint64_t length) override { content_.resize(static_cast<size_t>(length), '\0'); }
    void close() override {}

   private:
    std::string& content_;
  };
};

}  // namespace vandrel::testing
