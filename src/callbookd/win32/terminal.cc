// The console, the stop requests and the files of an import, on Windows.
#include <io.h>
#include <stdio.h>

#include "callbookd/file_access.h"
#include "callbookd/import_progress.h"
#include "callbookd/interruption.h"
#include "platform/win32/windows_api.h"

namespace vandrel::callbook {
namespace {

volatile LONG stop_asked = 0;

BOOL WINAPI note_stop(DWORD) {
  ::InterlockedExchange(&stop_asked, 1);
  return TRUE;
}

}  // namespace

bool standard_error_is_terminal() { return ::_isatty(::_fileno(stderr)) != 0; }

InterruptWatch::InterruptWatch() {
  stop_asked = 0;
  ::SetConsoleCtrlHandler(note_stop, TRUE);
}

InterruptWatch::~InterruptWatch() { ::SetConsoleCtrlHandler(note_stop, FALSE); }

bool InterruptWatch::interrupted() { return stop_asked != 0; }

// A file made by the user inherits the access of its folder, as the old one
// did: nothing to copy.
void copy_owner_and_mode(const std::string&, const std::string&) {}

}  // namespace vandrel::callbook
