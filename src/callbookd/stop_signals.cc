/*
 * Holds SIGTERM and SIGINT back, lets a handler turn either into a flag during a wait with the
 * mask built here, and restores the earlier handlers and mask on destruction.
 */
#include "callbookd/stop_signals.h"

#include <cerrno>

#include "callbookd/os_error.h"

namespace vandrel::callbook {
namespace {

volatile sig_atomic_t stop_flag = 0;

void note_stop(int) { stop_flag = 1; }

}  // namespace

StopSignals::StopSignals() {
  stop_flag = 0;
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  if (sigprocmask(SIG_BLOCK, &stops, &old_mask_) != 0) raise_os_error(errno, "sigprocmask");
  wait_mask_ = old_mask_;
  // The caller may have had either signal blocked already; left in the copy, it could not end the
  // wait.
  sigdelset(&wait_mask_, SIGTERM);
  sigdelset(&wait_mask_, SIGINT);

  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, &old_term_);
  sigaction(SIGINT, &action, &old_int_);
  // A client that hangs up before its answer must not end the server; the
  // sends use MSG_NOSIGNAL as well.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe_);
}

StopSignals::~StopSignals() {
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGPIPE, &old_pipe_, nullptr);
  // The mask comes last: a stop still pending is delivered once unblocked, and must find the
  // earlier handler.
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

bool StopSignals::stop_requested() const { return stop_flag != 0; }

}  // namespace vandrel::callbook
