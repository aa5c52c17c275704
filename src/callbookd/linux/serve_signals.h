#pragma once
// The signals of a serving callbookd. SIGTERM and SIGINT stop it; SIGHUP
// asks it to open its database again (after the sysop has replaced it) and
// never ends it; SIGUSR1 asks for its figures; SIGPIPE is ignored, so that a client that hangs up before
// its answer cannot end the server. While a `ServeSignals` lives, the four
// are held back except during the server's wait (epoll_pwait with
// `wait_mask()`), so that none is missed between two waits and none cuts an
// answer in half.

#include <signal.h>

namespace vandrel::callbook {

class ServeSignals {
 public:
  ServeSignals();
  ~ServeSignals();
  ServeSignals(const ServeSignals&) = delete;
  ServeSignals& operator=(const ServeSignals&) = delete;

  /// Whether SIGTERM or SIGINT has arrived.
  bool stop_requested() const;
  /// Whether SIGHUP has arrived since the last call.
  bool take_reopen_request();
  /// Whether SIGUSR1 has arrived since the last call.
  bool take_figures_request();
  /// The signal mask to wait with: the one in force before, with the four
  /// signals let through.
  const sigset_t* wait_mask() const { return &wait_mask_; }

 private:
  sigset_t old_mask_;
  sigset_t wait_mask_;
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
  struct sigaction old_hup_ {};
  struct sigaction old_usr1_ {};
  struct sigaction old_pipe_ {};
};

}  // namespace vandrel::callbook
