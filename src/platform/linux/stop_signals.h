#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to stop: once caught, the first of
// them is only noted, and the run ends at its next safe point as an abort
// (between two requests, or while it waits for the run lock). The handler
// does nothing but store the signal's number, which is safe in a handler;
// every other step is left to the run.

#include <string>

namespace vandrel::platform {

/// Installs the handler for the three stop signals. A blocking call that a
/// caught signal interrupts returns EINTR (the handler does not ask for it
/// to be restarted), so that a wait can look at `caught_stop_signal`.
void catch_host_stop_signals();

/// The name of the first stop signal caught ("SIGTERM"), or empty text.
std::string caught_stop_signal();

}  // namespace vandrel::platform
