#pragma once
// Ctrl-C and Ctrl-Break as a request to stop, as SIGINT and SIGTERM are on
// Linux: once caught, the first is only noted, and the run ends at its next
// safe point as an abort. The console's handler runs on a thread of its
// own and does nothing but store which event came.

#include <string>

namespace vandrel::platform {

/// Installs the console control handler for Ctrl-C and Ctrl-Break.
void catch_console_stop_events();

/// The name of the first event caught ("CTRL_C_EVENT"), or empty text.
std::string caught_stop_event();

}  // namespace vandrel::platform
