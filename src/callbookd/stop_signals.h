#pragma once
// SIGTERM and SIGINT as the way to stop callbookd. While a `StopSignals`
// lives, both are held back except during the server's wait (ppoll with
// `wait_mask()`), so a stop can neither be missed between two waits nor cut
// an answer in half.

#include <signal.h>

namespace vandrel::callbook {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// Whether SIGTERM or SIGINT has arrived.
  bool stop_requested() const;
  /// The signal mask to wait with: the one in force before, with both
  /// signals let through.
  const sigset_t* wait_mask() const { return &wait_mask_; }

 private:
  sigset_t old_mask_;
  sigset_t wait_mask_;
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
  struct sigaction old_pipe_ {};
};

}  // namespace vandrel::callbook
