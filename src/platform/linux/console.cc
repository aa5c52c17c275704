#include "platform/linux/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/console_text.h"

namespace vandrel::platform {
namespace {

constexpr std::string_view kStatusRowPlace = "\x1b[24;1H";  // row 24, column 1
constexpr int kCursorReplyMilliseconds = 200;

// Writes all of `bytes` to `fd`. A console that cannot be written to (a
// closed terminal) loses the text: the run itself must not fail for it.
void write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// The monotonic clock keeps a deadline valid when the system time is set meanwhile.
int64_t now_milliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Reads the terminal's answer to ESC[6n up to its final `R`, waiting no longer
// than the deadline, so that a terminal that does not answer costs little.
std::string read_cursor_reply(int tty) {
  std::string reply;
  const int64_t deadline = now_milliseconds() + kCursorReplyMilliseconds;
  while (reply.size() < 32) {
    // Every round waits only for the time left, so neither signals nor slowly arriving bytes
    // extend the deadline.
    int64_t left = deadline - now_milliseconds();
    if (left <= 0) break;
    struct pollfd wait{tty, POLLIN, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    // One byte at a time, so that keys typed after the `R` stay unread in the terminal.
    if (::read(tty, &c, 1) != 1) break;
    reply += c;
    if (c == 'R') break;
  }
  return reply;
}

// Reads a positive decimal number from `text` at `pos`, moving past it.
std::optional<int> read_number(std::string_view text, size_t& pos) {
  int value = 0;
  size_t start = pos;
  // Five digits at most keep the value within an int; a sixth stays at `pos` and fails the
  // caller's check for `;` or `R`.
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 5)
    value = value * 10 + (text[pos++] - '0');
  if (pos == start || value == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<CursorPosition> parse_cursor_report(std::string_view reply) {
  // Searching from the end skips keys typed ahead: an arrow key's ESC[A followed by ESC[12;40R
  // gives row 12, column 40.
  size_t pos = reply.rfind("\x1b[");
  if (pos == std::string_view::npos) return std::nullopt;
  pos += 2;
  std::optional<int> row = read_number(reply, pos);
  if (!row || pos >= reply.size() || reply[pos++] != ';') return std::nullopt;
  std::optional<int> col = read_number(reply, pos);
  if (!col || pos >= reply.size() || reply[pos] != 'R') return std::nullopt;
  return CursorPosition{*row, *col};
}

namespace {

// Asks the terminal where the cursor is, through /dev/tty in raw mode.
std::optional<CursorPosition> query_cursor() {
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  std::optional<CursorPosition> position;
  struct termios saved;
  if (::tcgetattr(tty, &saved) == 0) {
    struct termios raw = saved;
    // In line mode the read would wait for a newline the report does not contain, and echo would
    // show the report on the screen.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at zero a read returns at once, even with nothing there; the waiting is left to
    // poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(tty, TCSANOW, &raw) == 0) {
      write_fully(tty, "\x1b[6n");
      position = parse_cursor_report(read_cursor_reply(tty));
      ::tcsetattr(tty, TCSANOW, &saved);
    }
  }
  ::close(tty);
  return position;
}

class FdConsole final : public Console {
 public:
  FdConsole(int out_fd, ConsoleKind kind)
      : fd_(out_fd), terminal_(kind == ConsoleKind::kTerminal), discarded_(kind == ConsoleKind::kDiscarded) {}

  bool is_terminal() override { return terminal_; }

  CursorPosition cursor() override {
    if (!terminal_) return CursorPosition{};
    return query_cursor().value_or(CursorPosition{});
  }

  void place_cursor(CursorPosition position) override {
    if (!terminal_) return;
    write_fully(fd_, "\x1b[" + std::to_string(position.row) + ";" +
                         std::to_string(position.col) + "H");
  }

  void status_line(std::string_view text) override {
    if (!terminal_) return write_plain_line(text);
    shown_.assign(kStatusRowPlace);
    write_shown(text, "");
  }

  void write(std::string_view text, bool line_end) override {
    if (!terminal_) return write_plain_line(text);
    shown_.clear();
    write_shown(text, line_end ? "\r\n" : "");
  }

  void bell() override {
    if (terminal_) write_fully(fd_, "\a");
  }

 private:
  void write_plain_line(std::string_view text) {
    if (discarded_) return;
    shown_.clear();
    write_shown(text, "\n");
  }

  // Writes what `shown_` holds, then `text` made harmless and `end`, in one
  // write from a room kept from line to line (a run shows a line a message).
  void write_shown(std::string_view text, std::string_view end) {
    append_console_safe(shown_, text);
    shown_.append(end);
    write_fully(fd_, shown_);
  }

  int fd_;
  bool terminal_;
  bool discarded_;
  std::string shown_;
};

}  // namespace

std::unique_ptr<Console> make_fd_console(int out_fd, ConsoleKind kind) {
  return std::make_unique<FdConsole>(out_fd, kind);
}

bool is_null_device(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  struct stat null_device;
  return ::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
         status.st_rdev == null_device.st_rdev;
}

// A run started with its output thrown away (from cron, or a wrapper that
// keeps only the logs) makes a console line a message for nothing: those
// lines are not made.
std::unique_ptr<Console> make_stdout_console() {
  ConsoleKind kind = ::isatty(STDOUT_FILENO)        ? ConsoleKind::kTerminal
                     : is_null_device(STDOUT_FILENO) ? ConsoleKind::kDiscarded
                                                     : ConsoleKind::kPlain;
  return make_fd_console(STDOUT_FILENO, kind);
}

}  // namespace vandrel::platform
