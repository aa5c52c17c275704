#pragma once
// The listening socket of callbookd, `DIR/N.sock`. Taking the path over is
// careful: a socket that a running server still answers on is left alone
// (the start is refused), a socket file that no one answers on is a leftover
// of a server that died and is removed, and anything that is no socket is
// never touched. On the way out the socket file is removed, but only while
// it is still the one this listener made.

#include <string>
#include <sys/types.h>

namespace vandrel::callbook {

class SocketListener {
 public:
  /// Listens on `path`; the socket may be reached by every local user (the
  /// callbook holds public data). Raises error 58 when the path is in use.
  explicit SocketListener(std::string path);
  ~SocketListener();
  SocketListener(const SocketListener&) = delete;
  SocketListener& operator=(const SocketListener&) = delete;

  /// The listening socket, non-blocking.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  // Closes the socket and removes its file if it is still ours.
  void release();

  std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace vandrel::callbook
