#pragma once
// The console on a Windows handle (standard output in the program). When
// the handle is a console window it reads and places the cursor through
// the console API and writes the status line at row 24 of the visible
// window; elsewhere (a file or a pipe) it writes every text as a line of
// its own, ended by a line feed, without any control of the cursor or bell,
// exactly as the Linux build does. Text always passes the control character
// filter of console_text.h.

#include <memory>

#include "platform/env.h"

namespace vandrel::platform {

/// The console of standard output, a console window when GetConsoleMode
/// accepts the handle.
std::unique_ptr<Console> make_stdout_console();

}  // namespace vandrel::platform
