#include "callbookd/server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <list>
#include <vector>

#include "callbookd/os_error.h"
#include "callbookd/socket_listener.h"
#include "callbookd/stop_signals.h"
#include "platform/error.h"

namespace vandrel::callbook {
namespace {

namespace frame = platform::frame;
using Clock = std::chrono::steady_clock;

// Limits that keep one misbehaving client from holding the server: a client
// silent this long is dropped, and beyond this many connections new ones
// wait in the listen queue.
constexpr auto kIdleLimit = std::chrono::seconds(10);
constexpr size_t kMaxClients = 256;

struct Client {
  explicit Client(int socket) : fd(socket), last_heard(Clock::now()) {}
  ~Client() { ::close(fd); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int fd;
  std::string received;
  std::string to_send;
  Clock::time_point last_heard;
  bool done = false;  // to be closed
};

class Server {
 public:
  Server(const ServeOptions& options, const NameFinder& find_name)
      : options_(options), find_name_(find_name), listener_(options.socket_path) {}

  void run(const StopSignals& stop) {
    std::fprintf(stderr, "callbookd: answering multiplex number %u on %s\n", options_.mux,
                 listener_.path().c_str());
    std::vector<pollfd> waits;
    while (!stop.stop_requested()) {
      waits.clear();
      if (clients_.size() < kMaxClients) waits.push_back({listener_.fd(), POLLIN, 0});
      for (const Client& client : clients_) {
        waits.push_back({client.fd, static_cast<short>(client.to_send.empty() ? POLLIN : POLLOUT), 0});
      }
      timespec tick{1, 0};  // wakes up to drop idle clients
      int ready = ::ppoll(waits.data(), waits.size(), &tick, stop.wait_mask());
      if (ready < 0) {
        if (errno == EINTR) continue;
        raise_os_error(errno, "ppoll");
      }
      handle(waits);
    }
    std::fprintf(stderr, "callbookd: stopped\n");
  }

 private:
  void handle(const std::vector<pollfd>& waits) {
    size_t next = 0;
    bool accepting = clients_.size() < kMaxClients;
    if (accepting && (waits[next++].revents & POLLIN)) accept_clients();
    auto now = Clock::now();
    // The clients accepted just now come last and have no entry yet.
    auto client = clients_.begin();
    for (; next < waits.size(); ++next, ++client) {
      if (waits[next].revents & POLLIN) receive(*client);
      if (waits[next].revents & (POLLERR | POLLHUP | POLLNVAL)) client->done = true;
      if (!client->to_send.empty()) send_some(*client);
      if (now - client->last_heard > kIdleLimit) client->done = true;
    }
    clients_.remove_if([](const Client& c) { return c.done; });
  }

  void accept_clients() {
    while (clients_.size() < kMaxClients) {
      int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // none waiting, or a client that already left
      // A client sends its request right after connecting: reading at once
      // usually finds it and saves a round through the wait.
      receive(clients_.emplace_back(fd));
      if (!clients_.back().to_send.empty()) send_some(clients_.back());
    }
  }

  void receive(Client& client) {
    char chunk[4096];
    ssize_t got = ::recv(client.fd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
      client.done = true;
      return;
    }
    client.last_heard = Clock::now();
    client.received.append(chunk, static_cast<size_t>(got));
    answer_complete_requests(client);
  }

  void answer_complete_requests(Client& client) {
    size_t start = 0;
    for (;;) {
      frame::Request request;
      size_t used = 0;
      auto decoded = frame::decode_request(std::string_view(client.received).substr(start), request, used);
      if (decoded == frame::Decoded::kGarbled) {
        client.done = true;
        return;
      }
      if (decoded == frame::Decoded::kIncomplete) break;
      start += used;
      client.to_send += frame::encode_answer(answer(request));
    }
    client.received.erase(0, start);
  }

  // A failing store (a damaged database, a disk error) must not end the
  // service: the call sign is then answered as unknown, and the failure told.
  frame::Answer answer(const frame::Request& request) {
    try {
      return answer_call(request, options_.mux, find_name_);
    } catch (const Error& error) {
      std::fprintf(stderr, "callbookd: %s\n", error.what());
      return {request.ax, request.es_di};
    }
  }

  void send_some(Client& client) {
    ssize_t sent = ::send(client.fd, client.to_send.data(), client.to_send.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno != EAGAIN && errno != EINTR) client.done = true;
      return;
    }
    client.to_send.erase(0, static_cast<size_t>(sent));
  }

  const ServeOptions& options_;
  const NameFinder& find_name_;
  SocketListener listener_;
  std::list<Client> clients_;
};

}  // namespace

void serve(const ServeOptions& options, const NameFinder& find_name) {
  StopSignals stop;  // first, so that the socket is gone before a late signal acts
  Server server(options, find_name);
  server.run(stop);
}

}  // namespace vandrel::callbook
