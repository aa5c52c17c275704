// The reply preview's pieces over a system in memory: the request its
// command tail names, and the Env it runs over, which keeps the previewed
// file's appends and lets nothing else reach the files.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/line_writer.h"
#include "platform/whole_file.h"
#include "run/preview_env.h"
#include "run/reply_preview.h"
#include "support/installation.h"
#include "support/memory_env.h"
#include "support/recording_env.h"

namespace vandrel {
namespace {

TEST(ReplyPreview, TheTailNamesSubjectAndSender) {
  struct Case {
    std::string_view tail;  // after "--try"
    std::string subject, sender, home;
  } cases[] = {
      {"", "", "", ""},
      {" ", "", "", ""},
      {" w progs", "w progs", "", ""},
      {" --from Q1AAA", "", "Q1AAA", ""},
      {" find --from here --from q1aaa@Q9BBS.#RGN", "find --from here", "q1aaa", "Q9BBS.#RGN"},
      {"   two  blanks kept ", "  two  blanks kept ", "", ""},
      {" w--from Q1AAA", "w--from Q1AAA", "", ""},
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<TryRequest> request = parse_try_arguments(c.tail, why);
    ASSERT_TRUE(request) << c.tail << ": " << why;
    EXPECT_EQ(request->subject, c.subject) << c.tail;
    EXPECT_EQ(request->sender, c.sender) << c.tail;
    EXPECT_EQ(request->home_bbs, c.home) << c.tail;
  }
}

TEST(ReplyPreview, OnlyThePreviewedFileIsKeptAndNothingReachesTheFiles) {
  testing::MemoryEnv memory;
  memory.files["HOME/ROTATE.TRL"] = "3\r\nA\r\nB\r\n";
  memory.files["REQDIR.OUT"] = "old\r\n";
  PreviewEnv preview(memory);
  preview.preview("REQDIR.OUT");

  LineWriter reply = append_lines(preview, "REQDIR.OUT");
  reply.write_line("SP Q1AAA < REQDIR");
  reply.close();
  append_lines(preview, "HOME/LIST.TRL").close();  // a missing trailer made
  preview.open_raw("HOME/ROTATE.TRL")->write_at(0, "4");
  preview.open_create("HOME/VANDACT.LOG")->write("header");
  preview.remove_file("REQDIR.OUT");

  EXPECT_EQ(preview.previewed(), "SP Q1AAA < REQDIR\r\n");
  EXPECT_EQ(memory.files.size(), 2u) << "no file made";
  EXPECT_EQ(memory.read("REQDIR.OUT"), "old\r\n");
  EXPECT_EQ(memory.read("HOME/ROTATE.TRL"), "3\r\nA\r\nB\r\n");
  EXPECT_EQ(*platform::read_whole(*preview.open_read("HOME/LIST.TRL")), "")
      << "a file the preview made reads as the empty file a run would have made";
  EXPECT_THROW(preview.open_read("HOME/WHAT.TRL"), Error) << "one it did not make is missing";

  // A reply goes through the locked handle of a run: kept, with nothing to
  // mend or cut on disk; the run journal's writes and a request file's end
  // reach no file either.
  std::unique_ptr<platform::SharedFile> shared = preview.open_shared("REQDIR.OUT");
  EXPECT_FALSE(shared->mendable());
  shared->append("SP Q1BBB < REQDIR\r\n");
  shared->truncate(0);
  shared->close();
  EXPECT_EQ(preview.previewed(), "SP Q1AAA < REQDIR\r\nSP Q1BBB < REQDIR\r\n");
  preview.open_mapped("VANDREL.JNL", 8192)->write_at(0, "vandrel journal 1\r\n");
  std::unique_ptr<platform::InputFile> request = preview.open_read("REQDIR.OUT");
  EXPECT_EQ(preview.park_request_file("REQDIR.OUT", *request), "");
  EXPECT_TRUE(preview.handover_files("REQDIR.IN").empty());
  EXPECT_EQ(memory.files.size(), 2u) << "no journal made";
  EXPECT_EQ(memory.read("REQDIR.OUT"), "old\r\n");
}

// Written on the forwarding wrapper, the preview hands the system every
// call it does not change: a writing call it forgot would reach the disk.
// Each writing call reaches the system as a reading at most.
TEST(ReplyPreview, NoCallThatWritesReachesTheSystem) {
  testing::MarkedInput request(1);
  struct Case {
    const char* call;
    std::function<void(platform::Env&)> make;
    std::vector<std::string> reached;  // what the system below is asked
  } cases[] = {
      {"open_append", [](platform::Env& e) { e.open_append("A")->write("x"); }, {}},
      {"open_create", [](platform::Env& e) { e.open_create("A")->write("x"); }, {}},
      {"open_raw", [](platform::Env& e) { e.open_raw("A")->write_at(0, "x"); }, {"open_read A"}},
      {"open_mapped", [](platform::Env& e) { e.open_mapped("J", 4096)->write_at(0, "x"); }, {"open_read J"}},
      {"open_existing_raw", [](platform::Env& e) { EXPECT_EQ(e.open_existing_raw("A"), nullptr); }, {}},
      {"open_to_mend", [](platform::Env& e) { EXPECT_EQ(e.open_to_mend("A"), nullptr); }, {}},
      {"open_shared", [](platform::Env& e) { e.open_shared("A")->append("x"); }, {}},
      {"remove_file", [](platform::Env& e) { e.remove_file("A"); }, {}},
      {"park_request_file", [&](platform::Env& e) { EXPECT_EQ(e.park_request_file("R", request), ""); }, {}},
      {"writers_gone", [&](platform::Env& e) { EXPECT_TRUE(e.writers_gone(request)); }, {}},
      {"handover_files", [](platform::Env& e) { EXPECT_TRUE(e.handover_files("R").empty()); }, {}},
      {"sync_written_files", [](platform::Env& e) { e.sync_written_files(); }, {}},
      {"replace_file", [](platform::Env& e) { e.replace_file("B", "A"); }, {}},
      {"lock_run", [](platform::Env& e) { EXPECT_NE(e.lock_run("L", std::chrono::milliseconds(0)), nullptr); }, {}},
      {"catch_stop_signals", [](platform::Env& e) { e.catch_stop_signals(); }, {}},
      {"stop_signal", [](platform::Env& e) { EXPECT_EQ(e.stop_signal(), ""); }, {}},
      // Readings go through.
      {"find_files", [](platform::Env& e) { e.find_files("AREA/*.*"); }, {"find_files AREA/*.*"}},
      {"folder_lengths", [](platform::Env& e) { e.folder_lengths("AREA/"); }, {"folder_lengths AREA/"}},
  };
  for (const Case& c : cases) {
    testing::RecordingEnv system;
    PreviewEnv preview(system);
    c.make(preview);
    EXPECT_EQ(system.calls, c.reached) << c.call;
  }
}

// The information file may hold anything; shown on a terminal, its control
// characters (not its line ends) become "." so that none steers the
// terminal, while a pipe gets the reply byte for byte.
TEST(ReplyPreview, OnATerminalNoControlCharacterOfAFileReachesIt) {
  struct TerminalConsole : testing::RecordingConsole {
    bool is_terminal() override { return true; }
  };
  struct TerminalEnv : testing::MemoryEnv {
    platform::Console& console() override { return terminal; }
    TerminalConsole terminal;
  };
  TerminalEnv on_terminal;
  testing::MemoryEnv on_pipe;
  for (testing::MemoryEnv* env : {static_cast<testing::MemoryEnv*>(&on_terminal), &on_pipe}) {
    env->files["VANDCONF.CFG"] = testing::SetupFile{}.text();
    env->files["HOME/VANDREL.REP"] = "Welcome\x1b[2J\a here\r\n";
  }
  std::string shown, piped;
  EXPECT_EQ(try_request(on_terminal, " info", [&](std::string_view b) { shown += b; }), 0);
  EXPECT_EQ(try_request(on_pipe, " info", [&](std::string_view b) { piped += b; }), 0);
  EXPECT_NE(piped.find("Welcome\x1b[2J\a here\r\n"), std::string::npos) << piped;
  EXPECT_NE(shown.find("Welcome.[2J. here\r\n"), std::string::npos) << shown;
}

}  // namespace
}  // namespace vandrel
