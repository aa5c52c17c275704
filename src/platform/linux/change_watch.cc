#include "platform/linux/change_watch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <system_error>

namespace vandrel::platform {
namespace {

// What may change a kept file's bytes or state, seen on its own inode: a
// write or truncation, its attributes or link count (another file renamed
// over it, its deletion, a new hard link), and its own renaming.
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF |
                                 IN_DONT_FOLLOW | IN_MASK_ADD;
// A folder on the path matters only when it moves or goes: a folder that
// holds a file cannot be replaced while it stays where it is. The masks of
// one folder add up (IN_MASK_ADD), as it may be on the path of one file and
// the folder watched whole for another.
constexpr uint32_t kFolderEvents =
    IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;
// A folder watched whole: besides, every change of an entry or of what an
// entry holds.
constexpr uint32_t kWholeFolderEvents = kFolderEvents | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                        IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// A folder whose names matter: an entry made, deleted or renamed in it.
constexpr uint32_t kFolderNameEvents =
    kFolderEvents | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// File systems on which every change raises an event here: local ones.
// Changes that other machines make to a network file system raise none.
bool is_local_file_system(const std::string& path) {
  struct statfs info;
  if (::statfs(path.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0xF2F52010:  // f2fs
    case 0x4D44:      // vfat, msdos
    case 0x2011BAB0:  // exfat
    case 0x5346544E:  // ntfs
    case 0x7366746E:  // ntfs3
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x794C7630:  // overlayfs
    case 0x73717368:  // squashfs
    case 0x9660:      // iso9660
    case 0x15013346:  // udf
      return true;
    default:
      return false;
  }
}

}  // namespace

InotifyWatch::InotifyWatch(size_t looks_before_watching)
    : looks_before_watching_(looks_before_watching) {}

InotifyWatch::~InotifyWatch() {
  if (thread_.joinable()) {
    eventfd_write(stop_fd_, 1);
    thread_.join();
  }
  for (int fd : {inotify_fd_, stop_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool InotifyWatch::available() { return start(); }

bool InotifyWatch::start() {
  if (tried_) return thread_.joinable();
  tried_ = true;
  inotify_fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd_ < 0) return false;
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) return false;
  // The thread takes no signal: a stop signal must reach the run itself,
  // whose waits it interrupts. It is born with the signals blocked.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    thread_ = std::thread([this] { wait_for_events(); });
  } catch (const std::system_error&) {
    started = false;  // no thread: every reading looks at the file's state
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

void InotifyWatch::wait_for_events() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd ready[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready[1].revents != 0) return;
    ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      break;
    }
    bool dropped = false;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // A watch dropped, or a watched file or folder moved elsewhere: the
      // paths known to be watched may no longer be.
      dropped |= (event->mask & (IN_IGNORED | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    // The drop first: a reader that sees the new count must also see it.
    if (dropped) drops_.fetch_add(1, std::memory_order_release);
    events_.fetch_add(1, std::memory_order_release);
  }
  // The watch itself failed: from now on every reading looks at the state.
  events_.store(kNever - 1, std::memory_order_release);
  drops_.fetch_add(1, std::memory_order_release);
}

bool InotifyWatch::watching() {
  if (!tried_ && looks_ < looks_before_watching_) return false;
  if (!start()) return false;
  uint64_t drops = drops_.load(std::memory_order_acquire);
  if (drops != drops_seen_) {
    drops_seen_ = drops;
    files_.clear();
    folders_.clear();
    whole_folders_.clear();
    named_folders_.clear();
  }
  return events_.load(std::memory_order_acquire) < kNever - 1;
}

bool InotifyWatch::covers(const std::string& host_path, dev_t device, ino_t inode) {
  ++looks_;
  if (!watching()) return false;
  auto [it, added] = files_.try_emplace(host_path);
  Watched& file = it->second;
  if (!added && file.device == device && file.inode == inode) return file.watchable;
  file.device = device;
  file.inode = inode;
  file.watchable = add_watches(host_path, Target::kFile);
  return false;
}

bool InotifyWatch::covers_folder(const std::string& host_folder) {
  if (!watching()) return false;
  auto [it, added] = whole_folders_.try_emplace(host_folder, false);
  if (!added) return it->second;
  it->second = add_watches(host_folder, Target::kWholeFolder);
  return false;
}

bool InotifyWatch::covers_names(const std::string& host_folder) {
  ++looks_;
  if (!watching()) return false;
  auto [it, added] = named_folders_.try_emplace(host_folder, false);
  if (!added) return it->second;
  it->second = add_watches(host_folder, Target::kFolderNames);
  return false;
}

bool InotifyWatch::watch_folder(const std::string& path) {
  if (folders_.count(path) != 0) return true;
  if (::inotify_add_watch(inotify_fd_, path.c_str(), kFolderEvents) < 0) return false;
  folders_.insert(path);
  return true;
}

// Watches the file (or the folder, whole or its names) and every folder of
// its path; false when any of them cannot be watched or the path is not one
// that can be (see the header).
bool InotifyWatch::add_watches(const std::string& host_path, Target target) {
  const bool folder = target != Target::kFile;
  const uint32_t folder_mask = target == Target::kWholeFolder ? kWholeFolderEvents : kFolderNameEvents;
  std::string absolute;
  if (host_path.empty() || host_path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    absolute.assign(cwd).append("/");
  }
  absolute.append(host_path);
  if (!is_local_file_system(absolute) || !watch_folder("/")) return false;
  // Each folder from the top down, then the file.
  std::string path;
  for (size_t begin = 1;;) {
    size_t slash = absolute.find('/', begin);
    const bool last = slash == std::string::npos;
    std::string_view part =
        std::string_view(absolute).substr(begin, last ? std::string::npos : slash - begin);
    begin = slash + 1;
    if (part.empty() || part == ".") {
      if (!last) continue;
      if (!folder || path.empty()) return false;  // a file's path names a folder
      return ::inotify_add_watch(inotify_fd_, path.c_str(), folder_mask) >= 0;
    }
    if (part == "..") return false;
    path.append("/").append(part);
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) return false;
    if (last) {
      if (folder) {
        return S_ISDIR(status.st_mode) &&
               ::inotify_add_watch(inotify_fd_, path.c_str(), folder_mask) >= 0;
      }
      return S_ISREG(status.st_mode) &&
             ::inotify_add_watch(inotify_fd_, path.c_str(), kFileEvents) >= 0;
    }
    if (!watch_folder(path)) return false;
  }
}

}  // namespace vandrel::platform
