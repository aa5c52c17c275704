#include "platform/linux/stop_signals.h"

#include <csignal>

namespace vandrel::platform {
namespace {

// Written by the handler (on whatever thread the signal reaches), read by
// the run; a lock-free atomic of this size is safe in a handler.
volatile std::sig_atomic_t first_signal = 0;

extern "C" void note_stop_signal(int number) {
  if (first_signal == 0) first_signal = number;
}

}  // namespace

void catch_host_stop_signals() {
  struct sigaction action {};
  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for the run lock hears of the signal
  for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

std::string caught_stop_signal() {
  switch (first_signal) {
    case 0: return {};
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(first_signal);
  }
}

}  // namespace vandrel::platform
