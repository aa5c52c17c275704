#include "platform/linux/multiplex_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/multiplex_frame.h"

namespace vandrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Closes the socket on every way out of the call.
class Socket {
 public:
  Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Milliseconds left until `deadline`, for poll; 0 once it has passed.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the socket is ready for `events`; false on timeout or failure.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    int wait = remaining_ms(deadline);
    if (wait == 0) return false;
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, wait);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// A Unix-domain connect does not go through a handshake: it either succeeds
// at once, is refused, or (with the server's backlog full) asks to be tried
// again, which is done until the deadline.
bool connect_to(int fd, const sockaddr_un& address, Clock::time_point deadline) {
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return true;
    }
    if (errno == EINPROGRESS) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
      int error = 0;
      socklen_t size = sizeof error;
      return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (errno != EAGAIN && errno != EINTR) return false;
    if (remaining_ms(deadline) == 0) return false;
    ::poll(nullptr, 0, 5);
  }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Reads what the socket has, waiting until the deadline; 0 when the peer
// closed before the frame was whole, failed or was too late.
size_t receive_chunk(int fd, char* buffer, size_t size, Clock::time_point deadline) {
  for (;;) {
    ssize_t got = ::recv(fd, buffer, size, 0);
    if (got > 0) return static_cast<size_t>(got);
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) return 0;
    if (!wait_for(fd, POLLIN, deadline)) return 0;
  }
}

// Whether nothing stands at the socket's path. Most installations run
// without the callsign database, and every message asks for it: one look at
// the path is much cheaper than making a socket only to hear that.
bool socket_missing(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

}  // namespace

std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux) {
  std::string path(socket_dir.empty() ? kDefaultSocketDir : socket_dir);
  if (path.back() != '/') path += '/';
  return path + std::to_string(mux) + ".sock";
}

MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout) {
  MultiplexAnswer no_program{ax, es_di};
  if (ds_si.size() > frame::kMaxFrameBuffer || es_di.size() > frame::kMaxFrameBuffer) {
    return no_program;
  }
  std::string path = multiplex_socket_path(socket_dir, ax >> 8);
  if (socket_missing(path)) return no_program;
  auto address = socket_address(path);
  Socket socket;
  if (!address || socket.fd() < 0) return no_program;

  auto deadline = Clock::now() + timeout;
  size_t sent_size = es_di.size();
  std::string request = frame::encode_request({ax, std::string(ds_si), std::move(es_di)});
  if (!connect_to(socket.fd(), *address, deadline) ||
      !send_all(socket.fd(), request, deadline)) {
    return no_program;
  }
  auto answer = frame::receive_answer(
      [&](char* buffer, size_t size) { return receive_chunk(socket.fd(), buffer, size, deadline); });
  // The program writes into the buffer in place: an answer of another size
  // cannot be one.
  if (!answer || answer->es_di.size() != sent_size) return no_program;
  return MultiplexAnswer{answer->ax, std::move(answer->es_di)};
}

}  // namespace vandrel::platform
