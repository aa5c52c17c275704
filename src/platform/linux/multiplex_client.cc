#include "platform/multiplex_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
  std::vector<MultiplexAnswer> call_all(std::string_view socket_dir,
                                        const std::vector<MultiplexCall>& calls) override;
  Outcome exchange(std::string_view requests, const std::vector<MultiplexCall>& calls,
                   std::vector<MultiplexAnswer>& answers, Clock::time_point deadline);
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
  if (!connect_socket(fd_, *address, deadline)) {
    disconnect();
    return false;
  }
  connected_path_ = path;
  return true;
}

MultiplexClient::HostConnection::Outcome MultiplexClient::HostConnection::exchange(std::string_view requests,
                                                   const std::vector<MultiplexCall>& calls,
                                                   std::vector<MultiplexAnswer>& answers,
                                                   Clock::time_point deadline) {
  while (!requests.empty()) {
    ssize_t sent = ::send(fd_, requests.data(), requests.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      requests.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (errno == EAGAIN && !wait_for(fd_, POLLOUT, deadline)) return Outcome::kFailed;
    } else {
      return sent < 0 && peer_gone(errno) ? Outcome::kDropped : Outcome::kFailed;
    }
  }
  std::vector<MultiplexAnswer> got;
  std::string received;
  size_t start = 0;  // of the next answer in `received`
  char chunk[4096];
  for (;;) {
    frame::Answer decoded;
    size_t used = 0;
    switch (frame::decode_answer(std::string_view(received).substr(start), decoded, used)) {
      case frame::Decoded::kComplete:
        // The program writes into the buffer in place: an answer of another
        // size cannot be one.
        if (decoded.es_di.size() != calls[got.size()].es_di.size()) return Outcome::kFailed;
        got.push_back({decoded.ax, std::move(decoded.es_di)});
        start += used;
        if (got.size() < calls.size()) continue;
        if (start != received.size()) return Outcome::kFailed;  // more than was asked for
        answers = std::move(got);
        return Outcome::kAnswered;
      case frame::Decoded::kGarbled:
        return Outcome::kFailed;
      case frame::Decoded::kIncomplete:
        break;
    }
    // The wait is a poll for input, not a blocking receive: the server's
    // reading of our request signals room to write on this socket, which
    // would wake a blocked receive for nothing, at the server's cost.
    if (!wait_for(fd_, POLLIN, deadline)) return Outcome::kFailed;
    ssize_t got_bytes = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got_bytes > 0) {
      received.append(chunk, static_cast<size_t>(got_bytes));
    } else if (got_bytes < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      bool closed = got_bytes == 0 || peer_gone(errno);
      return closed && received.empty() ? Outcome::kDropped : Outcome::kFailed;
    }
  }
}

std::vector<MultiplexAnswer> MultiplexClient::HostConnection::call_all(std::string_view socket_dir,
                                                       const std::vector<MultiplexCall>& calls) {
  std::vector<MultiplexAnswer> answers;
  for (const MultiplexCall& c : calls) answers.push_back({c.ax, c.es_di});
  if (calls.empty()) return answers;
  for (const MultiplexCall& c : calls) {
    if ((c.ax >> 8) != (calls[0].ax >> 8)) return answers;
  }
  for (const MultiplexCall& c : calls) {
    if (c.ds_si.size() > frame::kMaxFrameBuffer || c.es_di.size() > frame::kMaxFrameBuffer) {
      // A call too large to send fails alone; the others are made one by
      // one, as they would be without it (a presence check still answers).
      for (size_t i = 0; i < calls.size(); ++i) {
        const MultiplexCall& one = calls[i];
        bool oversize = one.ds_si.size() > frame::kMaxFrameBuffer || one.es_di.size() > frame::kMaxFrameBuffer;
        if (!oversize) answers[i] = call_all(socket_dir, {one}).front();
      }
      return answers;
    }
  }
  std::string path = multiplex_socket_path(socket_dir, calls[0].ax >> 8);
  if (given_up(path)) return answers;

  auto deadline = Clock::now() + timeout_;
  std::string requests;
  for (const MultiplexCall& c : calls) requests += frame::encode_request({c.ax, c.ds_si, c.es_di});
  Outcome outcome = Outcome::kFailed;
  if (fd_ >= 0 && connected_path_ == path) {
    outcome = exchange(requests, calls, answers, deadline);
    if (outcome == Outcome::kAnswered) return answers;
  }
  // A fresh connection: the first of the run, or one in place of a kept one
  // that the companion closed (it drops connections that stay idle).
  if (fd_ < 0 || connected_path_ != path || outcome == Outcome::kDropped) {
    if (!socket_missing(path) && connect_to(path, deadline)) {
      outcome = exchange(requests, calls, answers, deadline);
      if (outcome == Outcome::kAnswered) return answers;
    }
  }
  // Missing, refused, too slow or speaking something else: not asked again
  // in this run, so that the rest of it goes on without waiting.
  disconnect();
  given_up_.push_back(path);
  return answers;
}

MultiplexAnswer MultiplexClient::HostConnection::call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di) {
  std::vector<MultiplexCall> one{{ax, std::string(ds_si), std::move(es_di)}};
  return std::move(call_all(socket_dir, one).front());
}

}  // namespace vandrel::platform
