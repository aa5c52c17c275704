// The terminal, the signals and the files of an import, on Linux.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "callbookd/file_access.h"
#include "callbookd/import_progress.h"
#include "callbookd/interruption.h"

namespace vandrel::callbook {
namespace {

volatile sig_atomic_t stop_asked = 0;
void note_stop(int) { stop_asked = 1; }

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[3];

}  // namespace

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

InterruptWatch::InterruptWatch() {
  stop_asked = 0;
  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) {
    sigaction(kWatched[i], nullptr, &before[i]);
    // A signal ignored by whoever started the import (nohup) stays ignored.
    if (before[i].sa_handler != SIG_IGN) sigaction(kWatched[i], &action, nullptr);
  }
}

InterruptWatch::~InterruptWatch() {
  for (int i = 0; i < 3; ++i) sigaction(kWatched[i], &before[i], nullptr);
}

bool InterruptWatch::interrupted() { return stop_asked != 0; }

void copy_owner_and_mode(const std::string& model, const std::string& path) {
  struct stat info {};
  if (::stat(model.c_str(), &info) != 0) return;
  // The owner first: a change of owner may clear the set-id bits of a mode.
  // Not the owner's right to give away: the group at least, where it may.
  // Neither failure stops the import; the file keeps what it could take.
  if (::chown(path.c_str(), info.st_uid, info.st_gid) != 0 &&
      ::chown(path.c_str(), static_cast<uid_t>(-1), info.st_gid) != 0) {
  }
  if (::chmod(path.c_str(), info.st_mode & 0777) != 0) {
  }
}

}  // namespace vandrel::callbook
