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

// The kept connection of a client, the calls posted on it and the sockets it
// gave up on. Calls go out as soon as they are posted; their answers are
// read whenever the client next looks at the socket and kept with the calls
// until they are taken.
struct MultiplexClient::HostConnection final : MultiplexClient::Connection {
  HostConnection(std::chrono::milliseconds timeout, std::chrono::milliseconds absent_pause)
      : timeout_(timeout), absent_pause_(absent_pause) {}
  ~HostConnection() override { disconnect(); }
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;

  MultiplexAnswer call(std::string_view socket_dir, uint16_t ax, std::string_view ds_si,
                       std::string es_di) override;
  void post(std::string_view socket_dir, std::vector<MultiplexCall> calls) override;
  std::vector<MultiplexAnswer> take(size_t count) override;
  size_t posted() const override { return calls_.size(); }
  bool sends_ahead() const override { return true; }
  bool absent(std::string_view socket_dir, unsigned mux) override {
    return fd_ < 0 && given_up(place(socket_dir, mux));
  }

 private:
  enum class State {
    kWaiting,   ///< sent, or to be sent; no whole answer yet
    kAnswered,  ///< a whole answer of the right size came back
    kFailed,    ///< no answer: it comes back unchanged
    kRefused,   ///< not sent (too large, or for another number): unchanged, alone
  };
  struct Posted {
    MultiplexCall call;
    State state = State::kWaiting;
    MultiplexAnswer answer;
  };

  std::vector<MultiplexAnswer> call_all(std::string_view socket_dir,
                                        const std::vector<MultiplexCall>& calls);
  // A socket not asked until `retry_at`: for good (`time_point::max()`)
  // once a companion there failed a call, for a pause when none was there.
  struct GivenUp {
    std::string path;
    Clock::time_point retry_at;
  };

  const std::string& place(std::string_view socket_dir, unsigned mux);
  bool connect_to(const std::string& path, Clock::time_point deadline);
  void disconnect();
  bool given_up(const std::string& path);
  void give_up(bool reached = false);
  void advance();
  bool waiting_within(size_t end) const;
  std::vector<MultiplexAnswer> collect(size_t first, size_t count);
  bool step(Clock::time_point deadline);
  bool take_in(const char* bytes, size_t size);
  bool read_what_is_left();
  bool closed(bool peer_closed, Clock::time_point deadline);

  std::chrono::milliseconds timeout_;
  std::chrono::milliseconds absent_pause_;
  int fd_ = -1;
  std::string path_;  // of the connection, kept or to be made again
  int answers_on_connection_ = 0;
  std::vector<GivenUp> given_up_;
  // The socket path of the last folder and number asked for: a run asks
  // for the same one at every message.
  std::string place_dir_;
  unsigned place_mux_ = 0;
  std::string place_path_;
  std::deque<Posted> calls_;           // posted and not taken, oldest first
  size_t next_ = 0;                    // the first of `calls_` still waiting
  std::string unsent_;                 // request frames not yet written
  std::string received_;               // the start of an answer not yet whole
};

std::unique_ptr<MultiplexClient::Connection> MultiplexClient::host_connection(
    std::chrono::milliseconds timeout, std::chrono::milliseconds absent_pause) {
  return std::make_unique<HostConnection>(timeout, absent_pause);
}

const std::string& MultiplexClient::HostConnection::place(std::string_view socket_dir, unsigned mux) {
  if (place_path_.empty() || mux != place_mux_ || socket_dir != place_dir_) {
    place_path_ = multiplex_socket_path(socket_dir, mux);
    place_dir_.assign(socket_dir);
    place_mux_ = mux;
  }
  return place_path_;
}

void MultiplexClient::HostConnection::disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  unsent_.clear();
  received_.clear();
  answers_on_connection_ = 0;
}

// Whether `path` is not to be asked now. One that had no companion is
// looked at again after the pause: a companion started during a run is
// found, at the cost of one look at the socket's path a pause.
bool MultiplexClient::HostConnection::given_up(const std::string& path) {
  for (auto it = given_up_.begin(); it != given_up_.end(); ++it) {
    if (it->path != path) continue;
    if (it->retry_at == Clock::time_point::max() || Clock::now() < it->retry_at) return true;
    given_up_.erase(it);
    return false;
  }
  return false;
}

bool MultiplexClient::HostConnection::connect_to(const std::string& path,
                                                 Clock::time_point deadline) {
  disconnect();
  path_ = path;
  auto address = socket_address(path);
  if (!address) return false;
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  if (!connect_socket(fd_, *address, deadline)) {
    disconnect();
    return false;
  }
  return true;
}

// Too slow or speaking something else (`reached`, or the connection taken
// and then failed): the socket is not asked again in this run, so that the
// rest of it goes on without waiting. Missing or refused: not asked again
// before the pause is over. No call not yet taken counts as answered.
void MultiplexClient::HostConnection::give_up(bool reached) {
  bool for_good = reached || fd_ >= 0;
  silent_ = silent_ || for_good;
  disconnect();
  auto retry_at = for_good ? Clock::time_point::max() : Clock::now() + absent_pause_;
  auto known = std::find_if(given_up_.begin(), given_up_.end(),
                            [&](const GivenUp& g) { return g.path == path_; });
  if (known == given_up_.end()) {
    given_up_.push_back({path_, retry_at});
  } else {
    known->retry_at = std::max(known->retry_at, retry_at);
  }
  for (Posted& p : calls_) p.state = State::kFailed;
  next_ = calls_.size();
}

void MultiplexClient::HostConnection::advance() {
  while (next_ < calls_.size() && calls_[next_].state != State::kWaiting) ++next_;
}

bool MultiplexClient::HostConnection::waiting_within(size_t end) const { return next_ < end; }

void MultiplexClient::HostConnection::post(std::string_view socket_dir,
                                           std::vector<MultiplexCall> calls) {
  if (calls.empty()) return;
  const std::string& path = place(socket_dir, calls[0].ax >> 8);
  // A socket given up on (most runs find none) fails the calls at once.
  if (fd_ < 0 && given_up(path)) {
    for (MultiplexCall& c : calls) {
      c.ds_si.clear();
      calls_.push_back({std::move(c), State::kFailed, {}});
    }
    advance();
    return;
  }
  auto deadline = Clock::now() + timeout_;
  bool one_number = std::all_of(calls.begin(), calls.end(), [&](const MultiplexCall& c) {
    return (c.ax >> 8) == (calls[0].ax >> 8);
  });
  // Calls for another socket than the one under way wait until its answers are in.
  if (fd_ >= 0 && path != path_) {
    while (waiting_within(calls_.size())) {
      if (!step(deadline)) give_up();
    }
    disconnect();
  }
  bool reachable = one_number && !given_up(path);
  if (reachable && fd_ < 0) {
    // A fresh connection: the first of the run, or one after the companion
    // closed the kept one between calls.
    bool missing = socket_missing(path);
    reachable = !missing && connect_to(path, deadline);
    if (!reachable) {
      // A listener that lets connections wait until the deadline (its
      // backlog full) is there, but silent; a refusal means none listens.
      path_ = path;
      give_up(!missing && Clock::now() >= deadline);
    }
  }
  for (MultiplexCall& c : calls) {
    // A call too large to send fails alone: the program never sees it.
    bool oversize = c.ds_si.size() > frame::kMaxFrameBuffer || c.es_di.size() > frame::kMaxFrameBuffer;
    bool sent = reachable && !oversize;
    if (sent) frame::append_request(unsent_, c.ax, c.ds_si, c.es_di);
    // Its DS:SI bytes are kept only while it may have to be sent again.
    if (!sent) c.ds_si.clear();
    calls_.push_back({std::move(c), sent ? State::kWaiting : reachable ? State::kRefused : State::kFailed, {}});
  }
  advance();
  // What fits goes out now; the rest while the answers are waited for.
  if (fd_ >= 0 && !unsent_.empty() && !step(Clock::time_point::min())) give_up();
}

std::vector<MultiplexAnswer> MultiplexClient::HostConnection::take(size_t count) {
  return collect(0, std::min(count, calls_.size()));
}

// Waits until none of the `count` calls from `first` on is waiting, and
// hands out their answers: all unchanged when any of them failed.
std::vector<MultiplexAnswer> MultiplexClient::HostConnection::collect(size_t first, size_t count) {
  auto deadline = Clock::now() + timeout_;
  while (waiting_within(first + count)) {
    if (!step(deadline)) give_up();
  }
  auto begin = calls_.begin() + static_cast<std::ptrdiff_t>(first);
  auto end = begin + static_cast<std::ptrdiff_t>(count);
  bool failed = std::any_of(begin, end, [](const Posted& p) { return p.state == State::kFailed; });
  std::vector<MultiplexAnswer> answers;
  answers.reserve(count);
  for (auto it = begin; it != end; ++it) {
    if (failed || it->state == State::kRefused) {
      answers.push_back({it->call.ax, std::move(it->call.es_di)});
    } else {
      answers.push_back(std::move(it->answer));
    }
  }
  if (first == 0) {
    for (size_t i = 0; i < count; ++i) calls_.pop_front();
  } else {
    calls_.erase(begin, end);
  }
  if (next_ >= first + count) next_ -= count;
  return answers;
}

// One round on the socket: writes what is unsent, reads what has come, and
// when neither moved waits for either until `deadline` (not at all for
// `time_point::min()`). False when the connection failed or time ran out.
bool MultiplexClient::HostConnection::step(Clock::time_point deadline) {
  bool moved = false;
  if (!unsent_.empty()) {
    ssize_t sent = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      unsent_.erase(0, static_cast<size_t>(sent));
      moved = true;
    } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
      if (!peer_gone(errno) || !read_what_is_left()) return false;
      return closed(true, deadline);
    }
  }
  char chunk[16384];
  ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
  if (got > 0) return take_in(chunk, static_cast<size_t>(got));
  if (got == 0) return closed(true, deadline);
  if (errno != EAGAIN && errno != EINTR) return closed(peer_gone(errno), deadline);
  if (moved || deadline == Clock::time_point::min()) return true;
  // The wait is a poll, not a blocking receive: the server's reading of our
  // requests signals room to write on this socket, which would wake a
  // blocked receive for nothing, at the server's cost.
  return wait_for(fd_, static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT)), deadline);
}

// Puts the answers that are whole with the calls they answer, in order.
bool MultiplexClient::HostConnection::take_in(const char* bytes, size_t size) {
  received_.append(bytes, size);
  size_t start = 0;
  for (;;) {
    frame::Answer decoded;
    size_t used = 0;
    auto state = frame::decode_answer(std::string_view(received_).substr(start), decoded, used);
    if (state == frame::Decoded::kGarbled) return false;
    if (state == frame::Decoded::kIncomplete) break;
    // More answers than calls, or an answer of another size than its
    // buffer (the program writes into the buffer in place): no program.
    if (next_ >= calls_.size()) return false;
    Posted& answered = calls_[next_];
    if (decoded.es_di.size() != answered.call.es_di.size()) return false;
    answered.answer = {decoded.ax, std::move(decoded.es_di)};
    answered.state = State::kAnswered;
    ++answers_on_connection_;
    advance();
    start += used;
  }
  received_.erase(0, start);
  return true;
}

// After a send found the companion gone: the answers it wrote before it
// closed are still to be read.
bool MultiplexClient::HostConnection::read_what_is_left() {
  char chunk[16384];
  for (;;) {
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got <= 0) return true;
    if (!take_in(chunk, static_cast<size_t>(got))) return false;
  }
}

// The companion closed the connection (`peer_closed`), or it failed. A
// companion may close a connection between two calls (it drops those that
// stay idle): the calls it had not begun to answer are sent again over a
// new connection, as long as the closed one had answered a call. One that
// closes before answering anything is no program.
bool MultiplexClient::HostConnection::closed(bool peer_closed, Clock::time_point deadline) {
  if (!peer_closed || !received_.empty()) return false;
  if (!waiting_within(calls_.size())) {
    disconnect();  // the next post connects again
    return true;
  }
  if (answers_on_connection_ == 0) return false;
  std::string path = path_;
  if (deadline == Clock::time_point::min()) deadline = Clock::now() + timeout_;
  if (!connect_to(path, deadline)) return false;
  for (size_t i = next_; i < calls_.size(); ++i) {
    const MultiplexCall& c = calls_[i].call;
    if (calls_[i].state == State::kWaiting) frame::append_request(unsent_, c.ax, c.ds_si, c.es_di);
  }
  return true;
}

// The calls made now, after any posted before them: their answers are
// collected past those, which stay for `take`.
std::vector<MultiplexAnswer> MultiplexClient::HostConnection::call_all(
    std::string_view socket_dir, const std::vector<MultiplexCall>& calls) {
  // A socket given up on (most runs find none) answers at once, unchanged.
  if (!calls.empty() && given_up(place(socket_dir, calls[0].ax >> 8))) {
    std::vector<MultiplexAnswer> unchanged;
    unchanged.reserve(calls.size());
    for (const MultiplexCall& c : calls) unchanged.push_back({c.ax, c.es_di});
    return unchanged;
  }
  size_t first = calls_.size();
  post(socket_dir, calls);
  return collect(first, calls.size());
}

MultiplexAnswer MultiplexClient::HostConnection::call(std::string_view socket_dir, uint16_t ax,
                                                      std::string_view ds_si, std::string es_di) {
  std::vector<MultiplexCall> one{{ax, std::string(ds_si), std::move(es_di)}};
  return std::move(call_all(socket_dir, one).front());
}

}  // namespace vandrel::platform
