/*
 * Checks the console through the bytes it leaves in a temporary file: a test picks a ConsoleKind
 * for the open descriptor, calls the console and compares the file's whole content at the end.
 * Passing the kind in lets terminal output be tested without a terminal. Two table tests cover the
 * null device check and the parsing of a terminal's cursor reply.
 */
#include "platform/linux/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/platform_temp_folder.h"

namespace vandrel::platform {
namespace {

using testing::read_host_file;
using testing::TempFolder;

// A console writing into a file, read back after each test.
class ConsoleOutput : public ::testing::Test {
 protected:
  ConsoleOutput() : fd_(::open((folder_ / "console").c_str(), O_WRONLY | O_CREAT, 0600)) {}
  ~ConsoleOutput() override { ::close(fd_); }

  std::string shown() const { return read_host_file(folder_ / "console"); }

  // Must stay declared before fd_: members are initialised in declaration order, and opening fd_
  // needs the folder's path.
  TempFolder folder_;
  int fd_;
};

TEST_F(ConsoleOutput, OffATerminalEveryTextIsALineOfItsOwn) {
  auto console = make_fd_console(fd_, ConsoleKind::kPlain);
  EXPECT_FALSE(console->is_terminal());
  EXPECT_EQ(console->cursor().row, 1);
  EXPECT_EQ(console->cursor().col, 1);
  console->place_cursor({5, 7});
  console->status_line("SRV>: Q1AAA \x1b[2J");
  console->write("no end", false);
  console->write("with end", true);
  console->bell();
  // A shorter line after a longer one keeps nothing of it.
  console->status_line("ab\x7f");
  console->status_line("");
  // The cursor move and the bell left no bytes, the escape and the 0x7f became dots, both writes
  // ended in a newline whatever their flag, and the empty status line gave a bare newline.
  EXPECT_EQ(shown(), "SRV>: Q1AAA .[2J\nno end\nwith end\nab.\n\n");
}

TEST_F(ConsoleOutput, OnATerminalTextIsPlacedWithVtSequences) {
  auto console = make_fd_console(fd_, ConsoleKind::kTerminal);
  EXPECT_TRUE(console->is_terminal());
  console->place_cursor({3, 7});
  console->status_line("SRV>: a\rb");
  console->write("x\x07", false);
  console->write("y", true);
  console->bell();
  // The status text is preceded by a jump to row 24, column 1, and only the write with its flag
  // set adds CR LF. Control bytes inside the texts came out as dots, so those left are the
  // console's own.
  EXPECT_EQ(shown(), "\x1b[3;7H\x1b[24;1HSRV>: a.bx.y\r\n\a");
}

TEST_F(ConsoleOutput, ADiscardedConsoleWritesNothing) {
  auto console = make_fd_console(fd_, ConsoleKind::kDiscarded);
  EXPECT_FALSE(console->is_terminal());
  console->status_line("SRV>: Q1AAA");
  console->write("with end", true);
  console->bell();
  EXPECT_EQ(shown(), "");
}

// Only the null device itself counts: a file, a pipe or another character
// device keeps its lines.
TEST(NullDevice, OnlyTheNullDeviceDiscards) {
  struct Case {
    const char* name;
    int fd;
    bool null;
  };
  TempFolder folder;
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const Case cases[] = {
      {"/dev/null", ::open("/dev/null", O_WRONLY), true},
      {"/dev/zero", ::open("/dev/zero", O_WRONLY), false},
      {"a file", ::open((folder / "out").c_str(), O_WRONLY | O_CREAT, 0600), false},
      {"a pipe", pipe_ends[1], false},
  };
  for (const Case& c : cases) {
    ASSERT_GE(c.fd, 0) << c.name;
    EXPECT_EQ(is_null_device(c.fd), c.null) << c.name;
    ::close(c.fd);
  }
  ::close(pipe_ends[0]);
  // Both ends are closed by now, so the number is stale and the check has to answer false.
  EXPECT_FALSE(is_null_device(pipe_ends[0])) << "a closed descriptor";
}

TEST(CursorReport, ReadsTheRowAndColumn) {
  struct Case {
    std::string_view reply;
    bool valid;
    int row;
    int col;
  };
  // Text typed before the report is skipped, while a missing column, a missing final R and a zero
  // or absent row give no position.
  const Case cases[] = {
      {"\x1b[12;40R", true, 12, 40},
      {"typed\x1b[1;1R", true, 1, 1},
      {"\x1b[25;80R", true, 25, 80},
      {"\x1b[12R", false, 0, 0},
      {"\x1b[12;40", false, 0, 0},
      {"\x1b[0;5R", false, 0, 0},
      {"\x1b[;5R", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<CursorPosition> position = parse_cursor_report(c.reply);
    ASSERT_EQ(position.has_value(), c.valid) << "reply '" << c.reply << "'";
    if (!position) continue;
    EXPECT_EQ(position->row, c.row) << "reply '" << c.reply << "'";
    EXPECT_EQ(position->col, c.col) << "reply '" << c.reply << "'";
  }
}

}  // namespace
}  // namespace vandrel::platform
