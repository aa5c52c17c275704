#pragma once
// The socket server of callbookd: one thread, one poll loop, any number of
// clients at once (up to a limit), each connection carrying one call or many
// in a row. It answers until SIGTERM or SIGINT arrives, then closes every
// connection and removes its socket.

#include <string>

#include "callbookd/call_answer.h"

namespace vandrel::callbook {

struct ServeOptions {
  std::string socket_path;  ///< DIR/N.sock
  unsigned mux = 153;       ///< the multiplex number answered to
};

/// Serves until stopped by a signal. Raises a numbered error when the
/// socket cannot be set up (for instance 58 while another server answers
/// on it).
void serve(const ServeOptions& options, const NameFinder& find_name);

}  // namespace vandrel::callbook
