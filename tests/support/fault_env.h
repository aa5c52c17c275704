#pragma once
// An Env that passes every call on to another one (the real host Env, or a
// MemoryEnv) and injects the faults a test asks for: an open that fails, a
// disk that fills up on the Nth write, a read error part way through a
// file, a failing sync, or anything a hook does just before a call (such as
// deleting a file behind the program's back). It also records, in order,
// every call that changes a file, so that tests can check what came first.
// It is written on the forwarding wrapper: every call it does not watch is
// the wrapped Env's own, so that over the host the program meets the host's
// lock, mend, mapped journal and handover of the request file (its park,
// the question whether writers are gone, its deletion), the speed hooks
// and the questions for reports.
//
// Paths are compared exactly as the program passes them ("ERROR.LOG",
// "HOME/VANDACT.LOG").
//
// Header only, like memory_env.h: the end-to-end tests do not link the
// program's library.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/env_wrapper.h"
#include "platform/error.h"

namespace vandrel::testing {

class FaultEnv : public platform::EnvWrapper {
 public:
  /// Wraps `inner`, which must outlive this Env.
  explicit FaultEnv(platform::Env& inner) : EnvWrapper(inner) {}
  /// Wraps and owns `inner`.
  explicit FaultEnv(std::unique_ptr<platform::Env> inner) : EnvWrapper(std::move(inner)) {}
  /// Wraps the real host Env.
  static std::unique_ptr<FaultEnv> over_host() {
    char name[] = "vandrel";
    char* argv[] = {name, nullptr};
    return std::make_unique<FaultEnv>(platform::make_host_env(1, argv));
  }

  // ----- What the test sets up.

  /// Every open of `path` and its length raise `number`; with `op` ("read",
  /// "append", "create" or "raw") only opens of that kind do. A reply file
  /// opened to append a reply (`open_shared`) opens as "append", the run
  /// journal (`open_mapped`) as "raw".
  void fail_open(std::string path, int number, std::string op = {}) {
    open_faults_.push_back({std::move(path), number, std::move(op)});
  }
  /// From the `nth` write (counted from 1 over every open) to `path` on,
  /// each write raises `number` (61: the disk is full and stays full). An
  /// empty path counts the writes to every file.
  /// Takes back every write fault set.
  void clear_faults() { write_faults_.clear(); }
  void fail_write(std::string path, int nth, int number) {
    write_faults_.push_back({std::move(path), nth, number, 0});
  }
  /// Reading `path` raises `number` once `after` bytes have been read.
  void fail_read(std::string path, size_t after, int number) {
    read_faults_.push_back({std::move(path), after, number});
  }
  /// `sync_written_files` raises `number`.
  void fail_sync(int number) { sync_fault_ = number; }
  /// Called with the operation's name and path before every call that the
  /// event list records, and before "read" opens.
  std::function<void(std::string_view op, std::string_view path)> before;
  /// Replaces the command tail of the inner Env.
  std::optional<std::string> tail;
  /// When not empty, the stop signal that `stop_signal` names (a test sets
  /// it from `before` to stop the run at a moment of its choosing).
  std::string stop;

  /// Calls that change files, in order: "append P", "create P", "raw P",
  /// "write P", "remove P", "sync", "lock P", "mend P" (a file opened to
  /// mend its end), "truncate P", "park P" (the request file P leaves its
  /// name), and the question "writers_gone" (whether a writer still holds
  /// the request file).
  std::vector<std::string> events;

  /// The position of the first event equal to `event`, or -1.
  long first(std::string_view event) const {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] == event) return static_cast<long>(i);
    return -1;
  }
  /// The position of the last event equal to `event`, or -1.
  long last(std::string_view event) const {
    for (size_t i = events.size(); i-- > 0;)
      if (events[i] == event) return static_cast<long>(i);
    return -1;
  }

  // ----- The calls it watches; the rest go to the wrapped Env unchanged.

  std::unique_ptr<platform::InputFile> open_read(std::string_view path) override {
    return with_read_faults(path, [&] { return target().open_read(path); });
  }
  std::unique_ptr<platform::InputFile> open_read_whole(std::string_view path) override {
    return with_read_faults(path, [&] { return target().open_read_whole(path); });
  }
  std::unique_ptr<platform::OutputFile> open_append(std::string_view path) override {
    note("append", path);
    check_open(path, "append");
    return std::make_unique<WatchedOutput>(*this, std::string(path), target().open_append(path));
  }
  std::unique_ptr<platform::OutputFile> open_create(std::string_view path) override {
    note("create", path);
    check_open(path, "create");
    return std::make_unique<WatchedOutput>(*this, std::string(path), target().open_create(path));
  }
  std::unique_ptr<platform::RawFile> open_raw(std::string_view path) override {
    note("raw", path);
    check_open(path, "raw");
    return std::make_unique<WatchedRaw>(*this, std::string(path), target().open_raw(path));
  }
  std::unique_ptr<platform::RawFile> open_mapped(std::string_view path, size_t size) override {
    note("raw", path);
    check_open(path, "raw");
    return std::make_unique<WatchedRaw>(*this, std::string(path), target().open_mapped(path, size));
  }
  std::unique_ptr<platform::RawFile> open_existing_raw(std::string_view path) override {
    // Opened as a read and written as a raw file: its faults are of both.
    if (before) before("read", path);
    check_open(path, "read");
    auto file = target().open_existing_raw(path);
    if (!file) return nullptr;
    note("raw", path);
    check_open(path, "raw");
    return std::make_unique<WatchedRaw>(*this, std::string(path), std::move(file));
  }
  std::unique_ptr<platform::RawFile> open_to_mend(std::string_view path) override {
    auto file = target().open_to_mend(path);
    if (!file) return nullptr;
    note("mend", path);
    return std::make_unique<WatchedRaw>(*this, std::string(path), std::move(file));
  }
  std::unique_ptr<platform::SharedFile> open_shared(std::string_view path) override {
    note("append", path);
    check_open(path, "append");
    auto file = target().open_shared(path);
    if (file->mendable()) note("mend", path);
    return std::make_unique<WatchedShared>(*this, std::string(path), std::move(file));
  }
  std::unique_ptr<platform::RunLock> lock_run(std::string_view path,
                                              std::chrono::milliseconds longest_wait) override {
    note("lock", path);
    return target().lock_run(path, longest_wait);
  }
  std::string stop_signal() override { return stop.empty() ? target().stop_signal() : stop; }
  uint64_t file_length(std::string_view path) override {
    check_open(path, "read");
    return target().file_length(path);
  }
  // The lengths of a folder are asked one by one of `file_length`, so that
  // its faults hold for them too.
  std::unique_ptr<platform::FolderLengths> folder_lengths(std::string_view folder) override {
    return Env::folder_lengths(folder);
  }
  void remove_file(std::string_view path) override {
    note("remove", path);
    target().remove_file(path);
  }
  // The wrapped Env's own end of the request file, on the file it opened.
  std::string park_request_file(std::string_view path, platform::InputFile& file) override {
    note("park", path);
    return target().park_request_file(path, opened(file));
  }
  bool writers_gone(platform::InputFile& file) override {
    note("writers_gone", "");
    return target().writers_gone(opened(file));
  }
  void sync_written_files() override {
    note("sync", "");
    if (sync_fault_) throw Error(*sync_fault_, "sync");
    target().sync_written_files();
  }
  std::string command_tail() override { return tail ? *tail : target().command_tail(); }

 private:
  struct OpenFault {
    std::string path;
    int number;
    std::string op;
  };
  struct WriteFault {
    std::string path;
    int nth;
    int number;
    int seen;
  };
  struct ReadFault {
    std::string path;
    size_t after;
    int number;
  };

  void note(std::string_view op, std::string_view path) {
    if (before) before(op, path);
    std::string event(op);
    if (!path.empty()) {
      event += ' ';
      event.append(path);
    }
    events.push_back(std::move(event));
  }
  template <typename Open>
  std::unique_ptr<platform::InputFile> with_read_faults(std::string_view path, Open open) {
    if (before) before("read", path);
    check_open(path, "read");
    auto file = open();
    for (const ReadFault& f : read_faults_) {
      if (f.path == path) return std::make_unique<FailingInput>(std::move(file), f.after, f.number);
    }
    return file;
  }
  void check_open(std::string_view path, std::string_view op) const {
    for (const OpenFault& f : open_faults_)
      if (f.path == path && (f.op.empty() || f.op == op)) throw Error(f.number, path);
  }
  void check_write(const std::string& path) {
    for (WriteFault& f : write_faults_) {
      if (!f.path.empty() && f.path != path) continue;
      if (++f.seen >= f.nth) throw Error(f.number, path);
    }
  }

  class WatchedOutput : public platform::OutputFile {
   public:
    WatchedOutput(FaultEnv& env, std::string path, std::unique_ptr<platform::OutputFile> file)
        : env_(env), path_(std::move(path)), file_(std::move(file)) {}
    void write(std::string_view bytes) override {
      env_.note("write", path_);
      env_.check_write(path_);
      file_->write(bytes);
    }
    void sync() override { file_->sync(); }
    void close() override { file_->close(); }
    std::optional<uint64_t> length_at_open() override { return file_->length_at_open(); }

   private:
    FaultEnv& env_;
    std::string path_;
    std::unique_ptr<platform::OutputFile> file_;
  };

  class WatchedRaw : public platform::RawFile {
   public:
    WatchedRaw(FaultEnv& env, std::string path, std::unique_ptr<platform::RawFile> file)
        : env_(env), path_(std::move(path)), file_(std::move(file)) {}
    uint64_t length() override { return file_->length(); }
    std::string read_at(uint64_t offset, size_t size) override { return file_->read_at(offset, size); }
    void write_at(uint64_t offset, std::string_view bytes) override {
      env_.note("write", path_);
      env_.check_write(path_);
      file_->write_at(offset, bytes);
    }
    void truncate(uint64_t length) override {
      env_.note("truncate", path_);
      file_->truncate(length);
    }
    void close() override { file_->close(); }

   private:
    FaultEnv& env_;
    std::string path_;
    std::unique_ptr<platform::RawFile> file_;
  };

  class WatchedShared : public platform::SharedFile {
   public:
    WatchedShared(FaultEnv& env, std::string path, std::unique_ptr<platform::SharedFile> file)
        : env_(env), path_(std::move(path)), file_(std::move(file)) {}
    bool mendable() override { return file_->mendable(); }
    uint64_t length() override { return file_->length(); }
    std::string read_at(uint64_t offset, size_t size) override { return file_->read_at(offset, size); }
    void append(std::string_view bytes) override {
      env_.note("write", path_);
      env_.check_write(path_);
      file_->append(bytes);
    }
    void truncate(uint64_t length) override {
      env_.note("truncate", path_);
      file_->truncate(length);
    }
    bool truncate_alone(uint64_t length) override {
      env_.note("truncate", path_);
      return file_->truncate_alone(length);
    }
    void overwrite(uint64_t offset, std::string_view bytes) override {
      env_.note("write", path_);
      env_.check_write(path_);
      file_->overwrite(offset, bytes);
    }
    void close() override { file_->close(); }

   private:
    FaultEnv& env_;
    std::string path_;
    std::unique_ptr<platform::SharedFile> file_;
  };

  class FailingInput : public platform::InputFile {
   public:
    FailingInput(std::unique_ptr<platform::InputFile> file, size_t after, int number)
        : file_(std::move(file)), left_(after), number_(number) {}
    size_t read(char* buffer, size_t size) override {
      if (left_ == 0) throw Error(number_, "read");
      size_t got = file_->read(buffer, std::min(size, left_));
      left_ -= got;
      return got;
    }
    uint64_t length() override { return file_->length(); }
    void read_on() override { file_->read_on(); }
    void settle() override { file_->settle(); }
    platform::InputFile& inner() { return *file_; }

   private:
    std::unique_ptr<platform::InputFile> file_;
    size_t left_;
    int number_;
  };

  // The file the wrapped Env opened, under a read fault put in front of it.
  static platform::InputFile& opened(platform::InputFile& file) {
    auto* failing = dynamic_cast<FailingInput*>(&file);
    return failing ? failing->inner() : file;
  }

  std::vector<OpenFault> open_faults_;
  std::vector<WriteFault> write_faults_;
  std::vector<ReadFault> read_faults_;
  std::optional<int> sync_fault_;
};

}  // namespace vandrel::testing
