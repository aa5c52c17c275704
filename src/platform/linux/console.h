#pragma once
// The console on a file descriptor (standard output in the program). On a
// terminal it reads and places the cursor with VT sequences and writes the
// status line at row 24; elsewhere it writes every text as a line of its
// own, without any escape sequence or bell. Text always passes the control
// character filter of console_text.h.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/env.h"

namespace vandrel::platform {

/// Whether a console writes to a terminal, elsewhere, or nowhere (its
/// output is the null device, so its lines are not even made).
enum class ConsoleKind {
  kTerminal,
  kPlain,
  kDiscarded,
};

/// Whether `fd` is open on the null device (`>/dev/null`).
bool is_null_device(int fd);

/// A console writing to `out_fd`, which it does not close.
std::unique_ptr<Console> make_fd_console(int out_fd, ConsoleKind kind);

/// The position in a terminal's cursor position report `ESC [ row ; col R`
/// (the last one in `reply`); nothing when `reply` holds none.
std::optional<CursorPosition> parse_cursor_report(std::string_view reply);

/// The console of standard output, a terminal when `isatty(1)` says so,
/// discarded when it is the null device.
std::unique_ptr<Console> make_stdout_console();

}  // namespace vandrel::platform
