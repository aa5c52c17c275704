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
#include "support/recording_env.h"

namespace vandrel::platform {
namespace {

using testing::MarkedInput;
using testing::RecordingEnv;

// Table-driven: a row makes one call through an `Env&`, then both the answer and the wrapped Env's
// record are compared. A call newly added to `Env` is tested here only once it has a row of its
// own.
TEST(EnvWrapper, EveryCallReachesTheWrappedEnv) {
  // Declared ahead of the table because the `console` row captures it by reference. It is null
  // while the table is built, so a row may follow it only inside its lambda, which runs after the
  // loop has set it.
  RecordingEnv* inner = nullptr;
  // The mark 11 comes back in the records "park_request_file R 11" and "writers_gone 11", which
  // shows that this very input was handed through.
  MarkedInput request(11);
  struct Case {
    // Compared as a whole, arguments included: a wait other than 250 ms in the `lock_run` row
    // would change the text and fail. It also labels the failure message.
    const char* call;                     // as the wrapped Env notes it
    // Calls that return nothing use the comma operator to give an empty string, so for them the
    // record alone proves the forwarding. Truth values become "1" or "0".
    std::function<std::string(Env&)> make;  // makes the call; its answer, as text
    // The file openers answer with different figures, so a mix-up shows: `open_read_whole` must
    // give "2", where `open_read` gives "1".
    std::string answer;
  } cases[] = {
      {"get_env SAMAPI", [](Env& e) { return e.get_env("SAMAPI"); }, "value"},
      {"multiplex_post 2", [](Env& e) { return std::to_string(e.multiplex_post({{}, {}})); }, "1"},
      {"multiplex_take 3", [](Env& e) { return std::to_string(e.multiplex_take(3).at(0).ax); }, "4660"},
      {"multiplex_silent", [](Env& e) { return std::to_string(e.multiplex_silent()); }, "1"},
      {"multiplex_absent 153", [](Env& e) { return std::to_string(e.multiplex_absent(153)); }, "1"},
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
    // Fresh for each row, so `calls` holds nothing from the rows before. It is declared before the
    // wrapper that refers to it and so outlives it.
    RecordingEnv recording;
    // Must be set before `make` runs, and again for each row, since the previous row's Env is
    // already destroyed.
    inner = &recording;
    EnvWrapper wrapper(recording);
    EXPECT_EQ(c.make(wrapper), c.answer) << c.call;
    // Comparing the whole list also catches a call forwarded twice, or one turned into a different
    // call on the way. It has to follow the line above, where the call is made.
    EXPECT_EQ(recording.calls, std::vector<std::string>{c.call}) << c.call;
  }
}

// The wrapper that owns its target hands it the calls alike.
TEST(EnvWrapper, AnOwnedTargetGetsTheCalls) {
  auto owned = std::make_unique<RecordingEnv>();
  // Taken before the move, which leaves `owned` null. The object itself stays where it is on the
  // heap, so the reference holds as long as the wrapper lives.
  RecordingEnv& recording = *owned;
  EnvWrapper wrapper(std::move(owned));
  EXPECT_EQ(&wrapper.target(), &recording);
  EXPECT_EQ(wrapper.handover_files("R"), std::vector<std::string>{".LEFT"});
  EXPECT_EQ(recording.calls, std::vector<std::string>{"handover_files R"});
}

}  // namespace
}  // namespace vandrel::platform
