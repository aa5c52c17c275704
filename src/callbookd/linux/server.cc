#include "callbookd/server.h"

#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <list>
#include <vector>

#include "callbookd/drop_log.h"
#include "callbookd/linux/os_error.h"
#include "callbookd/linux/serve_signals.h"
#include "callbookd/linux/socket_listener.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

namespace frame = platform::frame;
using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::seconds(1);
// A client sends its lookups ahead in runs of dozens (some 1,250 bytes each):
// a read takes a dozen at once, answered under one snapshot of the database.
constexpr size_t kReadSize = 16384;

struct Client {
  explicit Client(int socket) : fd(socket), last_progress(Clock::now()) {}
  ~Client() { ::close(fd); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int fd;
  std::string received;  // the start of a request frame
  std::string to_send;   // answers not yet taken
  Clock::time_point last_progress;
  bool writing = false;  // waiting to send rather than to receive
  bool done = false;     // to be closed
  bool trusted = false;  // of the server's own user, or root: may have the figures
  std::list<Client>::iterator self;  // its place among the clients
};

// Whether the peer of a connection runs as the server's user or as root.
bool peer_trusted(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == 0 || peer.uid == ::geteuid();
}

// The connections the process may keep: the limit of open files, raised to
// its hard limit, less a few for the database and the listener.
size_t connection_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 64;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, kMaxConnections + 32);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur <= 48) return 16;
  return std::min<size_t>(kMaxConnections, static_cast<size_t>(limit.rlim_cur) - 32);
}

class Server {
 public:
  Server(const ServeOptions& options, const NameFinder& find_name)
      : options_(options), find_name_(find_name), listener_(options.socket_path),
        max_clients_(connection_limit()) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) raise_os_error(errno, "epoll_create1");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;  // the listener
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_.fd(), &event) != 0) {
      int error = errno;
      ::close(epoll_);
      raise_os_error(error, "epoll_ctl");
    }
  }
  ~Server() {
    clients_.clear();
    ::close(epoll_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void run(ServeSignals& signals) {
    std::fprintf(stderr, "callbookd: answering multiplex number %u on %s\n", options_.mux,
                 listener_.path().c_str());
    std::vector<epoll_event> events(64);
    auto next_tick = Clock::now() + kTick;
    while (!signals.stop_requested()) {
      int ready = ::epoll_pwait(epoll_, events.data(), static_cast<int>(events.size()),
                                static_cast<int>(kTick / std::chrono::milliseconds(1)),
                                signals.wait_mask());
      if (ready < 0 && errno != EINTR) raise_os_error(errno, "epoll_pwait");
      bool listener_ready = false;
      for (int i = 0; i < ready; ++i) {
        auto* client = static_cast<Client*>(events[static_cast<size_t>(i)].data.ptr);
        if (client == nullptr) {
          listener_ready = true;
        } else {
          serve_client(*client, events[static_cast<size_t>(i)].events);
        }
      }
      // Closing waits until every event of the round is handled: a later
      // event may name a client closed earlier in the round.
      drop_finished();
      if (listener_ready) accept_clients();
      if (signals.take_reopen_request()) refresh(Refresh::kReopen);
      if (signals.take_figures_request()) write_figures();
      if (Clock::now() >= next_tick) {
        next_tick = Clock::now() + kTick;
        drop_idle();
        drops_.tick();
        refresh(Refresh::kIfReplaced);
      }
    }
    drops_.flush();
    std::fprintf(stderr, "callbookd: stopped\n");
  }

 private:
  void write_figures() {
    if (!options_.figures) return;
    try {
      std::string text = options_.figures();
      for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::fprintf(stderr, "callbookd: %.*s\n", static_cast<int>(end - at), text.data() + at);
        at = end + 1;
      }
    } catch (const Error& error) {
      std::fprintf(stderr, "callbookd: %s\n", error.what());
    }
  }

  void serve_client(Client& client, uint32_t events) {
    if (client.done) return;
    if (events & EPOLLIN) receive(client);
    if (events & EPOLLOUT) send_some(client);
    if ((events & (EPOLLERR | EPOLLHUP)) && !(events & EPOLLIN)) {
      // An error of the socket is told; a hang-up is a client that left.
      if (!client.done && (events & EPOLLERR)) drops_.note(Drop::kFailed);
      client.done = true;
    }
    settle(client);
    // Every way of finishing a client above goes through here.
    if (client.done) ++finished_;
  }

  // After a receive or a send: a client with answers to take is waited on
  // for sending only, so that one that reads nothing cannot make it keep
  // more; one with none is waited on for its next request.
  void settle(Client& client) {
    if (client.done) return;
    bool writing = !client.to_send.empty();
    if (writing == client.writing) return;
    client.writing = writing;
    epoll_event event{};
    event.events = writing ? EPOLLOUT : EPOLLIN;
    event.data.ptr = &client;
    if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, client.fd, &event) != 0) {
      drops_.note(Drop::kFailed);
      client.done = true;
    }
  }

  void accept_clients() {
    for (;;) {
      int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors (the process or the system): the connection
        // silent the longest makes room, so that a waiting client is not
        // left in the queue while the listener keeps the wait awake.
        bool out_of_files = errno == EMFILE || errno == ENFILE;
        if (!out_of_files || clients_.empty()) return;
        make_room();
        continue;
      }
      if (clients_.size() >= max_clients_) make_room();
      Client& client = clients_.emplace_back(fd);
      client.self = std::prev(clients_.end());
      client.trusted = peer_trusted(fd);
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.ptr = &client;
      if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        clients_.pop_back();
        continue;
      }
      // A client sends its request right after connecting: reading at once
      // usually finds it and saves a round through the wait.
      receive(client);
      settle(client);
      if (client.done) clients_.pop_back();
    }
  }

  // Full: the connection silent the longest goes. The list keeps the
  // clients in the order they were last heard from.
  void make_room() {
    if (clients_.empty()) return;
    drops_.note(Drop::kEvicted);
    clients_.pop_front();
  }

  void receive(Client& client) {
    char chunk[kReadSize];
    ssize_t got = ::recv(client.fd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
      // A reset is a client that left in a hurry; anything else is told.
      if (got < 0 && errno != ECONNRESET) drops_.note(Drop::kFailed);
      client.done = true;
      return;
    }
    heard(client);
    client.received.append(chunk, static_cast<size_t>(got));
    answer_complete_requests(client);
    if (!client.to_send.empty()) send_some(client);
  }

  void heard(Client& client) {
    client.last_progress = Clock::now();
    clients_.splice(clients_.end(), clients_, client.self);
  }

  void answer_complete_requests(Client& client) {
    if (options_.answer_together) {
      options_.answer_together([&] { answer_each_request(client); });
    } else {
      answer_each_request(client);
    }
  }

  void answer_each_request(Client& client) {
    size_t start = 0;
    for (;;) {
      frame::Request request;
      size_t used = 0;
      auto decoded = frame::decode_request(std::string_view(client.received).substr(start), request, used);
      if (decoded == frame::Decoded::kGarbled) {
        drops_.note(garbled_kind(std::string_view(client.received).substr(start)));
        client.done = true;
        return;
      }
      if (decoded == frame::Decoded::kIncomplete) break;
      start += used;
      client.to_send += frame::encode_answer(answer(request, client.trusted));
    }
    client.received.erase(0, start);
  }

  // A failing store (a damaged database, a disk error) must not end the
  // service: the call sign is then answered as unknown, and the failure told.
  frame::Answer answer(const frame::Request& request, bool trusted) {
    try {
      const Figures* figures = trusted && options_.figures ? &options_.figures : nullptr;
      return answer_call(request, options_.mux, find_name_, figures);
    } catch (const Error& error) {
      std::fprintf(stderr, "callbookd: %s\n", error.what());
      return {request.ax, request.es_di};
    }
  }

  void send_some(Client& client) {
    ssize_t sent = ::send(client.fd, client.to_send.data(), client.to_send.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        if (errno != EPIPE && errno != ECONNRESET) drops_.note(Drop::kFailed);
        client.done = true;
      }
      return;
    }
    client.to_send.erase(0, static_cast<size_t>(sent));
    heard(client);
  }

  void drop_finished() {
    if (finished_ == 0) return;
    clients_.remove_if([](const Client& c) { return c.done; });
    finished_ = 0;
  }

  void drop_idle() {
    auto now = Clock::now();
    clients_.remove_if([this, now](const Client& c) {
      bool under_way = !c.received.empty() || !c.to_send.empty();
      bool drop = now - c.last_progress > (under_way ? kStallLimit : kIdleLimit);
      if (drop) drops_.note(under_way ? Drop::kStalled : Drop::kIdle, now);
      return drop;
    });
  }

  void refresh(Refresh how) {
    if (!options_.refresh) return;
    try {
      options_.refresh(how);
    } catch (const Error& error) {
      std::fprintf(stderr, "callbookd: %s\n", error.what());
    }
  }

  const ServeOptions& options_;
  const NameFinder& find_name_;
  SocketListener listener_;
  size_t max_clients_;
  size_t finished_ = 0;  // clients marked done in this round
  int epoll_ = -1;
  DropLog drops_;
  std::list<Client> clients_;  // the one heard from longest ago first
};

}  // namespace

void serve(const ServeOptions& options, const NameFinder& find_name) {
  ServeSignals signals;  // first, so that the socket is gone before a late signal acts
  Server server(options, find_name);
  server.run(signals);
}

}  // namespace vandrel::callbook
