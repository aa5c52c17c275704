/*
 * Keeps the first console stop event in one atomic that the handler sets and the run polls by
 * name; nothing resets it.
 */
#include "platform/win32/stop_signals.h"

#include <atomic>

#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

// -1 while no event came; else the event's number.
std::atomic<long> first_event{-1};

BOOL WINAPI note_stop_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // the system's default
  long none = -1;
  // Succeeds only while the value is -1, so Ctrl-Break after Ctrl-C still reads as CTRL_C_EVENT.
  first_event.compare_exchange_strong(none, static_cast<long>(event));
  return TRUE;
}

}  // namespace

void catch_console_stop_events() { ::SetConsoleCtrlHandler(note_stop_event, TRUE); }

std::string caught_stop_event() {
  switch (first_event.load()) {
    case -1: return {};
    case CTRL_C_EVENT: return "CTRL_C_EVENT";
    default: return "CTRL_BREAK_EVENT";
  }
}

}  // namespace vandrel::platform
