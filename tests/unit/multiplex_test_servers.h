#pragma once
// Small companions for the tests of the multiplex client: a listening
// socket, a reader of request frames, and servers that answer, drop or
// never answer, each run on a thread of its own.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/multiplex_client.h"
#include "platform/multiplex_frame.h"

namespace vandrel::platform::multiplex_test {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mux-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline int listen_on(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 8) != 0) {
    ADD_FAILURE() << "cannot listen on " << path;
  }
  return fd;
}

// Reads one whole request frame from a connection, `pending` holding the
// bytes read beyond the frames before; empty text when the peer gives up
// first.
inline std::string read_request(int fd, std::string& pending) {
  char chunk[4096];
  for (;;) {
    frame::Request request;
    size_t used = 0;
    auto decoded = frame::decode_request(pending, request, used);
    if (decoded == frame::Decoded::kGarbled) return std::exchange(pending, {});
    if (decoded == frame::Decoded::kComplete) {
      std::string whole = pending.substr(0, used);
      pending.erase(0, used);
      return whole;
    }
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return {};
    pending.append(chunk, static_cast<size_t>(n));
  }
}

inline std::string read_request(int fd) {
  std::string pending;
  return read_request(fd, pending);
}

// A server for one connection; `behave` gets the accepted socket and the
// request bytes and does what the test wants with them.
class OneShotServer {
 public:
  using Behaviour = std::function<void(int fd, const std::string& request)>;

  OneShotServer(const std::string& path, Behaviour behave) : listener_(listen_on(path)) {
    thread_ = std::thread([this, behave] {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      behave(fd, read_request(fd));
      ::close(fd);
    });
  }
  ~OneShotServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }

 private:
  int listener_;
  std::thread thread_;
};

inline void send_bytes(int fd, std::string_view bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

inline const std::string kBuffer(600, ' ');

// Calls posted together and their answers taken, as a lookup is made.
inline std::vector<MultiplexAnswer> post_and_take(MultiplexClient& client, const std::string& dir,
                                           std::vector<MultiplexCall> calls) {
  size_t count = calls.size();
  client.post(dir, std::move(calls));
  return client.take(count);
}

// A companion for the client of a run: it accepts connections one after the
// other and answers every call on each with AL = 01h, closing a connection
// after `calls_per_connection` answers (0: never), or, when `answers` is
// false, reads and never answers.
class KeptServer {
 public:
  KeptServer(const std::string& path, int calls_per_connection, bool answers = true)
      : listener_(listen_on(path)) {
    thread_ = std::thread([this, calls_per_connection, answers] {
      for (;;) {
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        ++connections_;
        current_ = fd;
        std::string pending;
        for (int served = 0; calls_per_connection == 0 || served < calls_per_connection; ++served) {
          std::string request = read_request(fd, pending);
          frame::Request decoded;
          size_t used = 0;
          if (frame::decode_request(request, decoded, used) != frame::Decoded::kComplete) break;
          if (!answers) {
            pollfd entry{fd, POLLRDHUP, 0};
            ::poll(&entry, 1, 5000);  // until the client hangs up
            break;
          }
          send_bytes(fd, frame::encode_answer({static_cast<uint16_t>(decoded.ax | 1), decoded.es_di}));
        }
        ::close(fd);
      }
    });
  }
  ~KeptServer() {
    ::shutdown(listener_, SHUT_RDWR);
    int current = current_;
    if (current >= 0) ::shutdown(current, SHUT_RDWR);  // a client may still hold it
    thread_.join();
    ::close(listener_);
  }
  int connections() const { return connections_; }

 private:
  int listener_;
  std::atomic<int> connections_{0};
  std::atomic<int> current_{-1};
  std::thread thread_;
};

}  // namespace vandrel::platform::multiplex_test
