#include "platform/linux/request_handover.h"

// A BBS appends to the request file without a lock: it opens it for
// appending (creating it when missing), writes a message and closes it, at
// any moment. Deleting the file by name after the run's last look would lose
// what such a writer wrote between that look and the deletion, and what a
// writer that opened the file before the deletion writes after it (into
// the nameless file). So the file leaves its name first and is deleted
// only once its late bytes are safe:
//
//  1. It is renamed to a hidden name beside it. A writer that opens the
//     name from now on makes a new request file, as it would after a
//     deletion; one that opened it before still writes into the renamed
//     file, which the run holds open.
//  2. The run watches the renamed file's length until it has stayed the
//     same for a short while (bounded in total); a file that no one holds
//     open for writing any more needs no watch.
//  3. The bytes past what the run read are appended, in one write, to the
//     request file under its name (made anew when no writer has made it
//     yet: written under a hidden name, forced, and only then given the
//     name, so that a failure leaves no trace there), and forced to stable
//     storage with the folder. Steps 2 and 3 repeat while the file grows.
//  4. Only then is the renamed file deleted.
//
// A failure in step 3 leaves the renamed file, which holds every byte,
// where it can be used: it takes its name back when no new request file
// has been made meanwhile (the next run then answers all of it again, as
// after any abort); otherwise it keeps its hidden name and the error names
// it. What remains is a writer that stalls longer than the watch between
// its open and its write, or that writes after the deletion in step 4.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/error.h"
#include "platform/linux/os_error.h"

namespace vandrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(2);

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string with_prefix(const std::string& path, std::string_view prefix, std::string_view suffix) {
  size_t slash = path.rfind('/');
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + std::string(prefix) + path.substr(name) + std::string(suffix);
}

uint64_t length_of(int fd, const std::string& path) {
  struct stat status;
  if (::fstat(fd, &status) != 0) throw errno_error(errno, path);
  return static_cast<uint64_t>(status.st_size);
}

// Whether no one holds the file open for writing: the system grants a read
// lease only then (to the file's owner, or to a process that may take
// leases). Once the file has left its name no writer can open it any more,
// so the watch is then not needed: its length is final. The lease is let go
// at once; nothing can break it meanwhile, as nothing can open the file.
bool no_writer_holds(int fd) {
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return false;  // EAGAIN: a writer has it open
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  return true;
}

// The length of the file once it has stayed the same for `quiet`, or at
// `deadline`.
uint64_t quiet_length(int fd, const std::string& path, std::chrono::milliseconds quiet,
                      Clock::time_point deadline) {
  Clock::time_point changed = Clock::now();
  uint64_t length = length_of(fd, path);
  for (;;) {
    Clock::time_point now = Clock::now();
    if (now - changed >= quiet || now >= deadline) return length;
    std::this_thread::sleep_for(kPollInterval);
    uint64_t seen = length_of(fd, path);
    if (seen != length) {
      length = seen;
      changed = Clock::now();
    }
  }
}

std::string read_range(int fd, uint64_t from, uint64_t to, const std::string& path) {
  std::string bytes(static_cast<size_t>(to - from), '\0');
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::pread(fd, bytes.data() + filled, bytes.size() - filled,
                          static_cast<off_t>(from + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw errno_error(errno, path);
    if (got == 0) break;  // cut back meanwhile: what is gone was never there for the run
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

int open_or_raise(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw errno_error(errno, path);
  return fd;
}

void force(int fd, const std::string& path) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) throw errno_error(errno, path);
}

void force_folder(const std::string& path) {
  std::string folder = folder_of(path);
  int fd = open_or_raise(folder, O_RDONLY | O_DIRECTORY);
  int err = ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS ? errno : 0;
  ::close(fd);
  if (err != 0) throw errno_error(err, folder);
}

// Writes `bytes` in one write call where the system takes them so, as the
// BBS writes a message, and forces them; the file is closed either way. On
// a failure, a regular file is cut back to the length it had.
void append_forced(int fd, const std::string& path, std::string_view bytes) {
  struct stat status;
  bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  off_t start = regular ? status.st_size : 0;
  try {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) throw errno_error(errno, path);
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    force(fd, path);
  } catch (const Error&) {
    if (regular && ::ftruncate(fd, start) != 0) {
      // The cut failed as well: the file keeps a torn message the next run
      // reads as such. Nothing more can be done here.
    }
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) throw errno_error(errno, path);
}

// Gives `from` the name `to` unless an entry of that name exists (then
// false, with nothing changed).
bool rename_if_free(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) throw errno_error(errno, to);
  // A file system without the flag: a link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw errno_error(errno, to);
  }
  ::unlink(from.c_str());
  return true;
}

// Step 3: the late bytes to the request file as its name finds it now, or,
// when none has been made, to a new one in the old file's spelling.
void deliver(const std::string& host_path, const std::function<std::string()>& name_now,
             std::string_view bytes) {
  for (;;) {
    std::string target = name_now();
    int fd;
    do {
      // A named pipe without a reader fails rather than waits.
      fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      append_forced(fd, target, bytes);
      return;
    }
    // None there (a folder of the name stands for none: the name is the
    // file's beside it).
    if (errno != ENOENT && errno != EISDIR) throw errno_error(errno, target);
    std::string fresh = with_prefix(host_path, ".", ".new");
    ::unlink(fresh.c_str());  // left by a run that died here
    append_forced(open_or_raise(fresh, O_WRONLY | O_CREAT | O_EXCL), fresh, bytes);
    bool named = false;
    try {
      named = rename_if_free(fresh, host_path);
      if (named) force_folder(host_path);
    } catch (const Error&) {
      ::unlink(fresh.c_str());
      throw;
    }
    if (named) return;
    // A writer made the request file meanwhile: append to it instead.
    ::unlink(fresh.c_str());
  }
}

// After a failure of step 3: the renamed file takes back its name when it
// is free, and raises `error`, naming the file when it keeps its hidden name.
[[noreturn]] void keep_requests(const std::string& host_path, const std::string& parked,
                                const Error& error) {
  bool back = false;
  try {
    back = rename_if_free(parked, host_path);
  } catch (const Error&) {
  }
  if (back) throw error;
  throw Error(error.number(), parked);
}

}  // namespace

std::string handover_path(const std::string& host_path) {
  return with_prefix(host_path, ".", ".ending");
}

void remove_and_hand_over(const std::string& host_path, int fd, uint64_t read_to,
                          const std::function<std::string()>& name_now, HandoverGrace grace) {
  // One left by a run that a power cut ended here is kept for the sysop:
  // this one takes a name of its own beside it.
  std::string parked = handover_path(host_path);
  try {
    for (int taken = 1; !rename_if_free(host_path, parked); ++taken) {
      if (taken == 100) throw errno_error(EEXIST, parked);
      parked = handover_path(host_path) + std::to_string(taken);
    }
  } catch (const Error& error) {
    throw Error(error.number(), host_path);  // the request file could not be deleted
  }
  Clock::time_point deadline = Clock::now() + grace.longest;
  uint64_t delivered = read_to;
  for (;;) {
    bool closed = no_writer_holds(fd);
    uint64_t length = closed ? length_of(fd, parked) : quiet_length(fd, parked, grace.quiet, deadline);
    if (length <= delivered) break;
    try {
      std::string late = read_range(fd, delivered, length, parked);
      deliver(host_path, name_now, late);
      delivered += late.size();
    } catch (const Error& error) {
      keep_requests(host_path, parked, error);
    }
    if (closed || Clock::now() >= deadline) break;
  }
  if (::unlink(parked.c_str()) != 0) throw errno_error(errno, parked);
}

}  // namespace vandrel::platform
