/*
 * Turns signals into flags that the serving loop polls. The constructor blocks the four signals
 * before installing its handlers, and the loop lets them through only while it waits, so a handler
 * never runs in the middle of an answer. The flags belong to the process and are cleared by each
 * constructor, so only one object should live at a time.
 */
#include "callbookd/linux/serve_signals.h"

#include <cerrno>

#include "callbookd/linux/os_error.h"

namespace vandrel::callbook {
namespace {

volatile sig_atomic_t stop_flag = 0;
volatile sig_atomic_t reopen_flag = 0;
volatile sig_atomic_t figures_flag = 0;

void note_stop(int) { stop_flag = 1; }
void note_reopen(int) { reopen_flag = 1; }
void note_figures(int) { figures_flag = 1; }

}  // namespace

ServeSignals::ServeSignals() {
  stop_flag = 0;
  reopen_flag = 0;
  figures_flag = 0;
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGUSR1);
  if (sigprocmask(SIG_BLOCK, &held, &old_mask_) != 0) raise_os_error(errno, "sigprocmask");
  // Built on the old mask, so other signals the caller had blocked stay blocked during the wait.
  wait_mask_ = old_mask_;
  sigdelset(&wait_mask_, SIGTERM);
  sigdelset(&wait_mask_, SIGINT);
  sigdelset(&wait_mask_, SIGHUP);
  sigdelset(&wait_mask_, SIGUSR1);

  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, &old_term_);
  sigaction(SIGINT, &action, &old_int_);
  action.sa_handler = note_reopen;
  sigaction(SIGHUP, &action, &old_hup_);
  action.sa_handler = note_figures;
  sigaction(SIGUSR1, &action, &old_usr1_);
  // A client that hangs up before its answer must not end the server; the
  // sends use MSG_NOSIGNAL as well.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe_);
}

ServeSignals::~ServeSignals() {
  sigaction(SIGTERM, &old_term_, nullptr);
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGHUP, &old_hup_, nullptr);
  sigaction(SIGUSR1, &old_usr1_, nullptr);
  sigaction(SIGPIPE, &old_pipe_, nullptr);
  // Restored last: a signal still pending may be delivered at once, and then meets the old action.
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

bool ServeSignals::stop_requested() const { return stop_flag != 0; }

// Several signals before one call count as a single request.
bool ServeSignals::take_figures_request() {
  if (figures_flag == 0) return false;
  figures_flag = 0;
  return true;
}

bool ServeSignals::take_reopen_request() {
  if (reopen_flag == 0) return false;
  reopen_flag = 0;
  return true;
}

}  // namespace vandrel::callbook
