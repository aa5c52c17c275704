// The forwarding Env: every call of `Env` and `MultiplexHost` reaches the
// wrapped Env with its arguments, and its answer comes back, where a default
// body of `Env` would otherwise answer in its place (the fault a double
// that is no full forwarder has: a speed hook, a mend or a handover that
// never reaches the host).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env_wrapper.h"
#include "support/memory_env.h"

namespace vandrel::platform {
namespace {

// A raw file that only says which it is, by its length.
struct MarkedRaw : RawFile {
  explicit MarkedRaw(uint64_t mark) : mark(mark) {}
  uint64_t length() override { return mark; }
  std::string read_at(uint64_t, size_t) override { return {}; }
  void write_at(uint64_t, std::string_view) override {}
  void truncate(uint64_t) override {}
  void close() override {}
  uint64_t mark;
};

struct MarkedInput : InputFile {
  explicit MarkedInput(uint64_t mark) : mark(mark) {}
  size_t read(char*, size_t) override { return 0; }
  uint64_t length() override { return mark; }
  uint64_t mark;
};

struct MarkedOutput : OutputFile {
  explicit MarkedOutput(uint64_t mark) : mark(mark) {}
  void write(std::string_view) override {}
  void sync() override {}
  void close() override {}
  std::optional<uint64_t> length_at_open() override { return mark; }
  uint64_t mark;
};

struct MarkedShared : SharedFile {
  bool mendable() override { return true; }
  uint64_t length() override { return 77; }
  std::string read_at(uint64_t, size_t) override { return {}; }
  void append(std::string_view) override {}
  void truncate(uint64_t) override {}
  bool truncate_alone(uint64_t) override { return false; }
  void overwrite(uint64_t, std::string_view) override {}
  void close() override {}
};

struct MarkedLengths : FolderLengths {
  uint64_t file_length(std::string_view) override { return 88; }
};

struct MarkedLock : RunLock {};

// Writes every call itself, notes each with its arguments and answers with
// what no default body answers.
class RecordingEnv : public Env {
 public:
  std::vector<std::string> calls;
  testing::RecordingConsole screen;

  std::string get_env(std::string_view name) override { return note("get_env", name), "value"; }
  bool multiplex_post(std::vector<MultiplexCall> calls_) override {
    note("multiplex_post", std::to_string(calls_.size()));
    return true;
  }
  std::vector<MultiplexAnswer> multiplex_take(size_t count) override {
    note("multiplex_take", std::to_string(count));
    return {MultiplexAnswer{0x1234, "es"}};
  }
  bool multiplex_silent() override { return note("multiplex_silent", ""), true; }

  std::unique_ptr<InputFile> open_read(std::string_view path) override {
    return note("open_read", path), std::make_unique<MarkedInput>(1);
  }
  std::unique_ptr<InputFile> open_read_whole(std::string_view path) override {
    return note("open_read_whole", path), std::make_unique<MarkedInput>(2);
  }
  std::unique_ptr<OutputFile> open_append(std::string_view path) override {
    return note("open_append", path), std::make_unique<MarkedOutput>(3);
  }
  std::unique_ptr<OutputFile> open_create(std::string_view path) override {
    return note("open_create", path), std::make_unique<MarkedOutput>(4);
  }
  std::unique_ptr<RawFile> open_raw(std::string_view path) override {
    return note("open_raw", path), std::make_unique<MarkedRaw>(5);
  }
  std::unique_ptr<RawFile> open_mapped(std::string_view path, size_t size) override {
    return note("open_mapped", std::string(path) + " " + std::to_string(size)), std::make_unique<MarkedRaw>(6);
  }
  std::unique_ptr<RawFile> open_existing_raw(std::string_view path) override {
    return note("open_existing_raw", path), std::make_unique<MarkedRaw>(7);
  }
  std::unique_ptr<RawFile> open_to_mend(std::string_view path) override {
    return note("open_to_mend", path), std::make_unique<MarkedRaw>(8);
  }
  std::unique_ptr<SharedFile> open_shared(std::string_view path) override {
    return note("open_shared", path), std::make_unique<MarkedShared>();
  }
  uint64_t file_length(std::string_view path) override { return note("file_length", path), 9; }
  std::unique_ptr<FolderLengths> folder_lengths(std::string_view folder) override {
    return note("folder_lengths", folder), std::make_unique<MarkedLengths>();
  }
  void remove_file(std::string_view path) override { note("remove_file", path); }
  std::string park_request_file(std::string_view path, InputFile& file) override {
    return note("park_request_file", std::string(path) + " " + std::to_string(file.length())), ".PARKED";
  }
  bool writers_gone(InputFile& file) override {
    return note("writers_gone", std::to_string(file.length())), false;
  }
  std::vector<std::string> handover_files(std::string_view path) override {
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
  PathKind path_kind(std::string_view path) override { return note("path_kind", path), PathKind::kOther; }
  bool folder_allows(std::string_view path, FolderAccess access) override {
    return note("folder_allows", std::string(path) + (access == FolderAccess::kWrite ? " w" : " r")), false;
  }
  bool file_allows(std::string_view path, FileAccess access) override {
    return note("file_allows", std::string(path) + (access == FileAccess::kWrite ? " w" : " r")), false;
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

  std::unique_ptr<RunLock> lock_run(std::string_view path, std::chrono::milliseconds longest_wait) override {
    note("lock_run", std::string(path) + " " + std::to_string(longest_wait.count()));
    return nullptr;  // held by another: no default answers so
  }
  void catch_stop_signals() override { note("catch_stop_signals", ""); }
  std::string stop_signal() override { return note("stop_signal", ""), "SIGHUP"; }

  ClockReading now() override { return note("now", ""), ClockReading{"01-02-2027", "03:04:05"}; }
  std::string command_tail() override { return note("command_tail", ""), "tail"; }
  uint64_t free_memory() override { return note("free_memory", ""), 42; }
  Console& console() override { return note("console", ""), screen; }

 private:
  void note(std::string_view call, std::string_view arguments) {
    calls.push_back(std::string(call) + (arguments.empty() ? "" : " ") + std::string(arguments));
  }
};

TEST(EnvWrapper, EveryCallReachesTheWrappedEnv) {
  RecordingEnv* inner = nullptr;
  MarkedInput request(11);
  struct Case {
    const char* call;                     // as the wrapped Env notes it
    std::function<std::string(Env&)> make;  // makes the call; its answer, as text
    std::string answer;
  } cases[] = {
      {"get_env SAMAPI", [](Env& e) { return e.get_env("SAMAPI"); }, "value"},
      {"multiplex_post 2", [](Env& e) { return std::to_string(e.multiplex_post({{}, {}})); }, "1"},
      {"multiplex_take 3", [](Env& e) { return std::to_string(e.multiplex_take(3).at(0).ax); }, "4660"},
      {"multiplex_silent", [](Env& e) { return std::to_string(e.multiplex_silent()); }, "1"},
      {"open_read A", [](Env& e) { return std::to_string(e.open_read("A")->length()); }, "1"},
      {"open_read_whole A", [](Env& e) { return std::to_string(e.open_read_whole("A")->length()); }, "2"},
      {"open_append A", [](Env& e) { return std::to_string(*e.open_append("A")->length_at_open()); }, "3"},
      {"open_create A", [](Env& e) { return std::to_string(*e.open_create("A")->length_at_open()); }, "4"},
      {"open_raw A", [](Env& e) { return std::to_string(e.open_raw("A")->length()); }, "5"},
      {"open_mapped J 4096", [](Env& e) { return std::to_string(e.open_mapped("J", 4096)->length()); }, "6"},
      {"open_existing_raw A", [](Env& e) { return std::to_string(e.open_existing_raw("A")->length()); }, "7"},
      {"open_to_mend A", [](Env& e) { return std::to_string(e.open_to_mend("A")->length()); }, "8"},
      {"open_shared A", [](Env& e) { return std::to_string(e.open_shared("A")->truncate_alone(0)); }, "0"},
      {"file_length A", [](Env& e) { return std::to_string(e.file_length("A")); }, "9"},
      {"folder_lengths D/", [](Env& e) { return std::to_string(e.folder_lengths("D/")->file_length("X")); },
       "88"},
      {"remove_file A", [](Env& e) { return e.remove_file("A"), std::string(); }, ""},
      {"park_request_file R 11", [&](Env& e) { return e.park_request_file("R", request); }, ".PARKED"},
      {"writers_gone 11", [&](Env& e) { return std::to_string(e.writers_gone(request)); }, "0"},
      {"handover_files R", [](Env& e) { return e.handover_files("R").at(0); }, ".LEFT"},
      {"sync_written_files", [](Env& e) { return e.sync_written_files(), std::string(); }, ""},
      {"replace_file A B", [](Env& e) { return e.replace_file("A", "B"), std::string(); }, ""},
      {"find_files D/*.*", [](Env& e) { return e.find_files("D/*.*").at(0); }, "FOUND"},
      {"file_exists A", [](Env& e) { return std::to_string(e.file_exists("A")); }, "1"},
      {"folder_file_names D/", [](Env& e) { return e.folder_file_names("D/").at(0); }, "name"},
      {"folder_exists D/", [](Env& e) { return std::to_string(e.folder_exists("D/")); }, "1"},
      {"path_kind D/", [](Env& e) { return std::to_string(e.path_kind("D/") == PathKind::kOther); }, "1"},
      {"folder_allows D/ w",
       [](Env& e) { return std::to_string(e.folder_allows("D/", FolderAccess::kWrite)); }, "0"},
      {"file_allows A r", [](Env& e) { return std::to_string(e.file_allows("A", FileAccess::kRead)); }, "0"},
      {"owner_name A", [](Env& e) { return e.owner_name("A"); }, "owner"},
      {"user_name", [](Env& e) { return e.user_name(); }, "user"},
      {"runs_as_superuser", [](Env& e) { return std::to_string(e.runs_as_superuser()); }, "1"},
      {"multiplex_place 153", [](Env& e) { return e.multiplex_place(153); }, "place"},
      {"drive_problem D", [](Env& e) { return e.drive_problem('D'); }, "problem"},
      {"lock_run L 250",
       [](Env& e) { return std::to_string(e.lock_run("L", std::chrono::milliseconds(250)) == nullptr); }, "1"},
      {"catch_stop_signals", [](Env& e) { return e.catch_stop_signals(), std::string(); }, ""},
      {"stop_signal", [](Env& e) { return e.stop_signal(); }, "SIGHUP"},
      {"now", [](Env& e) { return e.now().time; }, "03:04:05"},
      {"command_tail", [](Env& e) { return e.command_tail(); }, "tail"},
      {"free_memory", [](Env& e) { return std::to_string(e.free_memory()); }, "42"},
      {"console", [&](Env& e) { return std::to_string(&e.console() == &inner->screen); }, "1"},
  };
  for (const Case& c : cases) {
    RecordingEnv recording;
    inner = &recording;
    EnvWrapper wrapper(recording);
    EXPECT_EQ(c.make(wrapper), c.answer) << c.call;
    EXPECT_EQ(recording.calls, std::vector<std::string>{c.call}) << c.call;
  }
}

// The wrapper that owns its target hands it the calls alike.
TEST(EnvWrapper, AnOwnedTargetGetsTheCalls) {
  auto owned = std::make_unique<RecordingEnv>();
  RecordingEnv& recording = *owned;
  EnvWrapper wrapper(std::move(owned));
  EXPECT_EQ(&wrapper.target(), &recording);
  EXPECT_EQ(wrapper.handover_files("R"), std::vector<std::string>{".LEFT"});
  EXPECT_EQ(recording.calls, std::vector<std::string>{"handover_files R"});
}

}  // namespace
}  // namespace vandrel::platform
