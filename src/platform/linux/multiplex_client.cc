#include "platform/multiplex_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/multiplex_frame.h"

namespace vandrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds remaining(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

// Waits until the socket is ready for `events`; false on timeout or failure.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto wait = remaining(deadline).count();
    if (wait == 0) return false;
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(wait));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Sends and receives on the connection give up after `limit`; a call then
// takes a send and a receive, without a wait in between.
bool set_time_limit(int fd, std::chrono::milliseconds limit) {
  auto ms = std::max<long long>(limit.count(), 1);
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// Whether nothing stands at the socket's path. Most installations run
// without the callsign database: one look at the path is much cheaper than
// making a socket only to hear that.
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

// A Unix-domain connect does not go through a handshake: it either succeeds
// at once, is refused, or (with the server's backlog full) asks to be tried
// again, which is done until the deadline.
bool connect_socket(int fd, const sockaddr_un& address, Clock::time_point deadline) {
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
    if (remaining(deadline).count() == 0) return false;
    ::poll(nullptr, 0, 5);
  }
}

// Errors that tell the peer has closed its end.
bool peer_gone(int error) { return error == EPIPE || error == ECONNRESET || error == ENOTCONN; }

}  // namespace

const std::string_view kDefaultSocketDir = "/run/samapi";

std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux) {
  std::string path(socket_dir.empty() ? kDefaultSocketDir : socket_dir);
  if (path.back() != '/') path += '/';
  return path + std::to_string(mux) + ".sock";
}

// The kept connection of a client and the sockets it gave up on.
struct MultiplexClient::HostConnection final : MultiplexClient::Connection {
  explicit HostConnection(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  ~HostConnection() override;
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;

  enum class Outcome {
    kAnswered,  ///< a whole answer of the right size came back
    kDropped,   ///< the companion had closed the kept connection before answering
    kFailed,    ///< no answer: a timeout, a garbled or wrong answer
  };

  MultiplexAnswer call(std::string_view socket_dir, uint16_t ax, std::string_view ds_si,
                       std::string es_di) override;
  Outcome exchange(std::string_view request, size_t sent_size, MultiplexAnswer& answer,
                   Clock::time_point deadline);
  bool connect_to(const std::string& path, Clock::time_point deadline);
  void disconnect();
  bool given_up(const std::string& path) const;

  std::chrono::milliseconds timeout_;
  int fd_ = -1;
  std::string connected_path_;
  std::vector<std::string> given_up_;  // sockets not asked again in this run
};

std::unique_ptr<MultiplexClient::Connection> MultiplexClient::host_connection(
    std::chrono::milliseconds timeout) {
  return std::make_unique<HostConnection>(timeout);
}

MultiplexClient::HostConnection::~HostConnection() { disconnect(); }

void MultiplexClient::HostConnection::disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_path_.clear();
}

bool MultiplexClient::HostConnection::given_up(const std::string& path) const {
  return std::find(given_up_.begin(), given_up_.end(), path) != given_up_.end();
}

bool MultiplexClient::HostConnection::connect_to(const std::string& path,
                                                 Clock::time_point deadline) {
  disconnect();
  auto address = socket_address(path);
  if (!address) return false;
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  // Connected, the socket blocks, each send and receive bounded by the time
  // limit.
  if (!connect_socket(fd_, *address, deadline) || ::fcntl(fd_, F_SETFL, 0) != 0 ||
      !set_time_limit(fd_, timeout_)) {
    disconnect();
    return false;
  }
  connected_path_ = path;
  return true;
}

MultiplexClient::HostConnection::Outcome MultiplexClient::HostConnection::exchange(
    std::string_view request, size_t sent_size, MultiplexAnswer& answer,
    Clock::time_point deadline) {
  while (!request.empty()) {
    ssize_t sent = ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      request.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return sent < 0 && peer_gone(errno) ? Outcome::kDropped : Outcome::kFailed;
    }
  }
  std::string received;
  char chunk[2048];
  for (;;) {
    frame::Answer decoded;
    size_t used = 0;
    switch (frame::decode_answer(received, decoded, used)) {
      case frame::Decoded::kComplete:
        // The program writes into the buffer in place: an answer of another
        // size cannot be one, nor bytes beyond the one answer asked for.
        if (decoded.es_di.size() != sent_size || used != received.size()) return Outcome::kFailed;
        answer = MultiplexAnswer{decoded.ax, std::move(decoded.es_di)};
        return Outcome::kAnswered;
      case frame::Decoded::kGarbled:
        return Outcome::kFailed;
      case frame::Decoded::kIncomplete:
        break;
    }
    if (!received.empty()) {
      // A dribbling answer must still end by the deadline.
      auto left = remaining(deadline);
      if (left.count() == 0 || !set_time_limit(fd_, left)) return Outcome::kFailed;
    }
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got > 0) {
      received.append(chunk, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      bool closed = got == 0 || peer_gone(errno);
      return closed && received.empty() ? Outcome::kDropped : Outcome::kFailed;
    }
  }
}

MultiplexAnswer MultiplexClient::HostConnection::call(std::string_view socket_dir, uint16_t ax,
                                                      std::string_view ds_si, std::string es_di) {
  MultiplexAnswer answer{ax, es_di};
  if (ds_si.size() > frame::kMaxFrameBuffer || es_di.size() > frame::kMaxFrameBuffer) {
    return answer;
  }
  std::string path = multiplex_socket_path(socket_dir, ax >> 8);
  if (given_up(path)) return answer;

  auto deadline = Clock::now() + timeout_;
  size_t sent_size = es_di.size();
  std::string request = frame::encode_request({ax, std::string(ds_si), std::move(es_di)});
  Outcome outcome = Outcome::kFailed;
  if (fd_ >= 0 && connected_path_ == path) {
    outcome = exchange(request, sent_size, answer, deadline);
    if (outcome == Outcome::kAnswered) return answer;
  }
  // A fresh connection: the first of the run, or one in place of a kept one
  // that the companion closed (it drops connections that stay idle).
  if (fd_ < 0 || connected_path_ != path || outcome == Outcome::kDropped) {
    if (!socket_missing(path) && connect_to(path, deadline)) {
      outcome = exchange(request, sent_size, answer, deadline);
      if (outcome == Outcome::kAnswered) return answer;
    }
  }
  // Missing, refused, too slow or speaking something else: not asked again
  // in this run, so that the rest of it goes on without waiting.
  disconnect();
  given_up_.push_back(path);
  return answer;
}

}  // namespace vandrel::platform
