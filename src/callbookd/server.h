#pragma once
// The socket server of callbookd: one thread, one wait on every connection at
// once, each connection carrying one call or many in a row (vandrel keeps one
// open for a whole run). No client can hold up the others: a connection
// that stays quiet, or stops taking its answers, is dropped after a short
// time, and when the server has as many connections as it keeps, the one
// silent the longest makes room for a new one. Memory stays bounded: a
// connection holds at most one request frame and the answers to one read.
//
// It answers until SIGTERM or SIGINT arrives, then closes every connection
// and removes its socket. SIGHUP asks it to open the database again; SIGUSR1
// to write its figures to standard error. Every connection it drops is told
// there, a line a kind and a second at most (see drop_log.h).

#include <chrono>
#include <functional>
#include <string>

#include "callbookd/call_answer.h"

namespace vandrel::callbook {

/// What the server asks of the database it answers from, about once a
/// second and on SIGHUP.
enum class Refresh {
  kIfReplaced,  ///< open it again when the file was replaced
  kReopen,      ///< open it again in any case (SIGHUP)
};

/// A connection with nothing under way is dropped after this long; one with
/// half a request received or an answer not taken, after `kStallLimit`.
inline constexpr std::chrono::seconds kIdleLimit{10};
inline constexpr std::chrono::seconds kStallLimit{2};
/// The most connections served at once (fewer when the limit of open files
/// is lower).
inline constexpr size_t kMaxConnections = 1024;

struct ServeOptions {
  std::string socket_path;  ///< DIR/N.sock
  unsigned mux = 153;       ///< the multiplex number answered to
  /// Called between answers; may be empty.
  std::function<void(Refresh)> refresh;
  /// Runs the answering of the requests that one read from a client
  /// brought, so that their lookups can share what they need (one snapshot
  /// of the database); may be empty.
  std::function<void(const std::function<void()>&)> answer_together;
  /// The server's figures, for SIGUSR1 and for the figures call of a client
  /// of the server's own user (or root); may be empty.
  Figures figures;
};

/// Serves until stopped by a signal. Raises a numbered error when the
/// socket cannot be set up (for instance 58 while another server answers
/// on it).
void serve(const ServeOptions& options, const NameFinder& find_name);

}  // namespace vandrel::callbook
