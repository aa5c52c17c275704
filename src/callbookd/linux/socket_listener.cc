#include "callbookd/linux/socket_listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "callbookd/linux/os_error.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    throw Error(kBadFileName, path + ": too long for a socket path");
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

// Whether a server answers on the socket at `address`.
bool someone_listens(const sockaddr_un& address) {
  int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) raise_os_error(errno, "socket");
  int status = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int error = errno;
  ::close(probe);
  if (status == 0) return true;
  if (error == ECONNREFUSED) return false;
  raise_os_error(error, address.sun_path);
}

// Clears the way for a new socket at `path`, or refuses.
void take_over(const std::string& path, const sockaddr_un& address) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    raise_os_error(errno, path);
  }
  if (!S_ISSOCK(info.st_mode)) throw Error(kFileAlreadyExists, path + ": exists and is no socket");
  if (someone_listens(address)) {
    throw Error(kFileAlreadyExists, path + ": another callbookd is serving on it");
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) raise_os_error(errno, path);
}

}  // namespace

SocketListener::SocketListener(std::string path) : path_(std::move(path)) {
  sockaddr_un address = address_of(path_);
  take_over(path_, address);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) raise_os_error(errno, "socket");
  try {
    // Every local user may connect: the BBS runs vandrel as a user of its
    // own. The mode is the socket's own before it is bound, and the file
    // is made with it, no mask taken off: nothing is changed through the
    // path afterwards, where a link put in its place would be followed.
    if (::fchmod(fd_, 0666) != 0) raise_os_error(errno, path_);
    mode_t mask = ::umask(0);
    int bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int bind_error = errno;
    ::umask(mask);
    if (bound != 0) raise_os_error(bind_error, path_);
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0) raise_os_error(errno, path_);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    if (::listen(fd_, SOMAXCONN) != 0) raise_os_error(errno, path_);
  } catch (...) {
    release();
    throw;
  }
}

SocketListener::~SocketListener() { release(); }

void SocketListener::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  struct stat info {};
  if (inode_ != 0 && ::lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ &&
      info.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
}

}  // namespace vandrel::callbook
