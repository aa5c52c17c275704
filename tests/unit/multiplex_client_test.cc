// The socket client of the multiplex call against small servers run in the
// test, each misbehaving in its own way. Whatever goes wrong, the call must
// come back with AX and the buffer unchanged, and in time.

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

namespace vandrel::platform {
namespace {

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

int listen_on(const std::string& path) {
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
std::string read_request(int fd, std::string& pending) {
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

std::string read_request(int fd) {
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

void send_bytes(int fd, std::string_view bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

const std::string kBuffer(600, ' ');

// Calls posted together and their answers taken, as a lookup is made.
std::vector<MultiplexAnswer> post_and_take(MultiplexClient& client, const std::string& dir,
                                           std::vector<MultiplexCall> calls) {
  size_t count = calls.size();
  client.post(dir, std::move(calls));
  return client.take(count);
}

TEST(MultiplexClient, SocketPathIsTheNumberInDecimal) {
  EXPECT_EQ(multiplex_socket_path("/tmp/x", 153), "/tmp/x/153.sock");
  EXPECT_EQ(multiplex_socket_path("/tmp/x/", 12), "/tmp/x/12.sock");
  EXPECT_EQ(multiplex_socket_path("", 153), "/run/samapi/153.sock");
}

TEST(MultiplexClient, AnAnsweringServerGivesItsAxAndBuffer) {
  TempDir dir;
  std::string seen;
  std::string filled = kBuffer;
  filled.replace(0, 5, "Q1AAA");
  {
    OneShotServer server(dir.path() + "/12.sock", [&](int fd, const std::string& request) {
      seen = request;
      send_bytes(fd, frame::encode_answer({0x0C01, filled}));
    });
    MultiplexAnswer answer = multiplex_client_call(dir.path(), 0x0C01, "\x04", kBuffer);
    EXPECT_EQ(answer.ax, 0x0C01);
    EXPECT_EQ(answer.es_di, filled);
  }
  EXPECT_EQ(seen, frame::encode_request({0x0C01, "\x04", kBuffer}));
}

TEST(MultiplexClient, AnAnswerInSmallPiecesIsPutTogether) {
  TempDir dir;
  OneShotServer server(dir.path() + "/153.sock", [&](int fd, const std::string&) {
    for (char c : frame::encode_answer({0x9901, "abc"})) {
      send_bytes(fd, std::string_view(&c, 1));
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  MultiplexAnswer answer = multiplex_client_call(dir.path(), 0x9900, "", "   ");
  EXPECT_EQ(answer.ax, 0x9901);
  EXPECT_EQ(answer.es_di, "abc");
}

TEST(MultiplexClient, NoSocketOrARefusedConnectionIsNoProgram) {
  TempDir dir;
  MultiplexAnswer missing = multiplex_client_call(dir.path(), 0x9900, "", kBuffer);
  EXPECT_EQ(missing.ax, 0x9900);
  EXPECT_EQ(missing.es_di, kBuffer);

  MultiplexAnswer no_dir = multiplex_client_call(dir.path() + "/nowhere", 0x9900, "", kBuffer);
  EXPECT_EQ(no_dir.ax, 0x9900);

  // A socket file whose server has gone refuses the connection.
  ::close(listen_on(dir.path() + "/153.sock"));
  MultiplexAnswer refused = multiplex_client_call(dir.path(), 0x9901, "x", kBuffer);
  EXPECT_EQ(refused.ax, 0x9901);
  EXPECT_EQ(refused.es_di, kBuffer);

  // A plain file in the socket's place.
  std::fclose(std::fopen((dir.path() + "/12.sock").c_str(), "w"));
  EXPECT_EQ(multiplex_client_call(dir.path(), 0x0C00, "", kBuffer).ax, 0x0C00);
}

TEST(MultiplexClient, FaultyAnswersAreNoProgram) {
  struct Case {
    const char* what;
    std::string answer;
  };
  std::string whole = frame::encode_answer({0x9901, kBuffer});
  const Case cases[] = {
      {"closed without a word", ""},
      {"cut short", whole.substr(0, whole.size() - 1)},
      {"wrong magic", "XAM1" + whole.substr(4)},
      {"buffer of another length", frame::encode_answer({0x9901, kBuffer + " "})},
      {"empty buffer", frame::encode_answer({0x9901, ""})},
      {"oversize length", std::string("SAM1\x01\x99\xFF\xFF\xFF\x7F", 10)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    OneShotServer server(dir.path() + "/153.sock",
                         [&](int fd, const std::string&) { send_bytes(fd, c.answer); });
    MultiplexAnswer answer = multiplex_client_call(dir.path(), 0x9900, "", kBuffer);
    EXPECT_EQ(answer.ax, 0x9900) << c.what;
    EXPECT_EQ(answer.es_di, kBuffer) << c.what;
  }
}

TEST(MultiplexClient, AServerThatNeverAnswersTimesOut) {
  TempDir dir;
  OneShotServer server(dir.path() + "/153.sock", [](int fd, const std::string&) {
    pollfd entry{fd, POLLRDHUP, 0};
    ::poll(&entry, 1, 5000);  // until the client hangs up
  });
  auto start = std::chrono::steady_clock::now();
  MultiplexAnswer answer =
      multiplex_client_call(dir.path(), 0x9900, "", kBuffer, milliseconds(200));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.ax, 0x9900);
  EXPECT_EQ(answer.es_di, kBuffer);
  EXPECT_LT(took, milliseconds(3000)) << "the deadline was not kept";
}

TEST(MultiplexClient, AListenerThatNeverAcceptsTimesOut) {
  TempDir dir;
  int listener = listen_on(dir.path() + "/153.sock");
  MultiplexAnswer answer =
      multiplex_client_call(dir.path(), 0x9900, "", kBuffer, milliseconds(200));
  EXPECT_EQ(answer.ax, 0x9900);
  ::close(listener);
}

TEST(MultiplexClient, OversizeBuffersAreNotSent) {
  TempDir dir;
  std::string huge(frame::kMaxFrameBuffer + 1, ' ');
  MultiplexAnswer answer = multiplex_client_call(dir.path(), 0x9901, "", huge);
  EXPECT_EQ(answer.es_di.size(), huge.size());
}

TEST(MultiplexClient, TooLongASocketPathIsNoProgram) {
  std::string deep = "/tmp/" + std::string(200, 'd');
  EXPECT_EQ(multiplex_client_call(deep, 0x9900, "", kBuffer).ax, 0x9900);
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

TEST(MultiplexClientOfARun, OneConnectionCarriesEveryCall) {
  TempDir dir;
  KeptServer server(dir.path() + "/153.sock", 0);
  MultiplexClient client;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9901) << i;
  EXPECT_EQ(server.connections(), 1);
}

TEST(MultiplexClientOfARun, AConnectionTheCompanionDroppedIsMadeAgain) {
  for (int per_connection : {1, 2}) {
    TempDir dir;
    KeptServer server(dir.path() + "/153.sock", per_connection);
    MultiplexClient client;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9901)
          << "call " << i << ", " << per_connection << " per connection";
      // Let the companion's close arrive before the next call as well as with it.
      if (i == 1) std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(server.connections(), 4 / per_connection);
  }
}

TEST(MultiplexClientOfARun, AfterATimeoutTheRunAsksNoMore) {
  TempDir dir;
  KeptServer server(dir.path() + "/153.sock", 0, /*answers=*/false);
  MultiplexClient client(milliseconds(200));
  EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9900);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    MultiplexAnswer later = client.call(dir.path(), 0x9901, "\x04", kBuffer);
    EXPECT_EQ(later.ax, 0x9901);
    EXPECT_EQ(later.es_di, kBuffer);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(150))
      << "a later call waited for the silent companion";
  EXPECT_EQ(server.connections(), 1);
  EXPECT_TRUE(client.silent()) << "a companion that took the call and never answered";
}

// A companion that is there but does not answer is silent, for the run's
// notice; one that is not there at all (no socket, a refused connection)
// is absent, which is no fault; one that answers is neither.
TEST(MultiplexClientOfARun, ACompanionThereButNotAnsweringIsSilentOneAbsentIsNot) {
  TempDir dir;
  MultiplexClient absent(milliseconds(200));
  absent.call(dir.path(), 0x9900, "", kBuffer);
  EXPECT_FALSE(absent.silent()) << "no socket";

  ::close(listen_on(dir.path() + "/12.sock"));
  MultiplexClient refused(milliseconds(200));
  refused.call(dir.path(), 0x0C00, "", kBuffer);
  EXPECT_FALSE(refused.silent()) << "a socket whose server has gone";

  int listener = listen_on(dir.path() + "/153.sock");
  MultiplexClient waiting(milliseconds(200));
  waiting.call(dir.path(), 0x9900, "", kBuffer);
  EXPECT_TRUE(waiting.silent()) << "a listener that never accepts";
  ::close(listener);
  ::unlink((dir.path() + "/153.sock").c_str());

  KeptServer server(dir.path() + "/153.sock", 0);
  MultiplexClient answered(milliseconds(2000));
  EXPECT_EQ(answered.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9901);
  EXPECT_FALSE(answered.silent());
}

TEST(MultiplexClientOfARun, ACompanionMissingAtTheFirstCallIsNotLookedForAgain) {
  TempDir dir;
  MultiplexClient client;
  EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9900);
  KeptServer server(dir.path() + "/153.sock", 0);
  EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9900);
  EXPECT_EQ(server.connections(), 0);
  // Another multiplex number is another companion, asked on its own.
  KeptServer other(dir.path() + "/12.sock", 0);
  EXPECT_EQ(client.call(dir.path(), 0x0C00, "", kBuffer).ax, 0x0C01);
}

TEST(MultiplexClientOfARun, TheCallsOfALookupGoTogetherAndComeBackInOrder) {
  TempDir dir;
  // This companion answers only once it holds all three requests: a client
  // that waited for each answer before sending on would time out.
  std::vector<uint16_t> seen;
  int listener = listen_on(dir.path() + "/153.sock");
  std::thread companion([&] {
    int fd = ::accept(listener, nullptr, nullptr);
    std::string got;
    std::vector<frame::Request> requests;
    char chunk[4096];
    while (requests.size() < 3) {
      frame::Request request;
      size_t used = 0;
      if (frame::decode_request(got, request, used) == frame::Decoded::kComplete) {
        requests.push_back(request);
        got.erase(0, used);
        continue;
      }
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<size_t>(n));
    }
    std::string answers;
    for (frame::Request& r : requests) {
      seen.push_back(r.ax);
      if (!r.es_di.empty()) r.es_di[0] = '*';
      answers += frame::encode_answer({static_cast<uint16_t>(r.ax | 1), r.es_di});
    }
    send_bytes(fd, answers);
    read_request(fd);  // until the client hangs up
    ::close(fd);
  });
  {
    MultiplexClient client(milliseconds(1000));
    std::vector<MultiplexAnswer> answers = post_and_take(
        client, dir.path(), {{0x9900, "", ""}, {0x9901, "\x03", std::string(100, ' ')},
                     {0x9901, "\x04", kBuffer}});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].ax, 0x9901);
    EXPECT_EQ(answers[1].es_di, "*" + std::string(99, ' '));
    EXPECT_EQ(answers[2].es_di, "*" + kBuffer.substr(1));
  }
  companion.join();
  ::close(listener);
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x9900, 0x9901, 0x9901}));
}

TEST(MultiplexClientOfARun, ACallTooLargeToSendFailsAloneAmongTheCallsSentTogether) {
  TempDir dir;
  KeptServer server(dir.path() + "/153.sock", 0);
  MultiplexClient client;
  std::string huge(frame::kMaxFrameBuffer + 1, 'x');
  std::vector<MultiplexAnswer> answers =
      post_and_take(client, dir.path(), {{0x9900, "", ""}, {0x9901, huge, kBuffer}, {0x9901, "\x03", "ab"}});
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].ax, 0x9901) << "the presence check is still answered";
  EXPECT_EQ(answers[1].ax, 0x9901);
  EXPECT_EQ(answers[1].es_di, kBuffer);
  EXPECT_EQ(answers[2].ax, 0x9901);
  EXPECT_EQ(client.call(dir.path(), 0x9900, "", "").ax, 0x9901) << "and the companion is asked on";
}

// Calls posted ahead travel at once, several posts in a row, and come back
// in the order they were posted: this companion answers only once it holds
// all ten requests, so a client that waited for an answer before sending on
// would time out.
TEST(MultiplexClientOfARun, PostedCallsGoOutAtOnceAndAreTakenInOrder) {
  TempDir dir;
  constexpr size_t kCalls = 10;
  int listener = listen_on(dir.path() + "/153.sock");
  std::thread companion([&] {
    int fd = ::accept(listener, nullptr, nullptr);
    std::string pending, answers;
    for (size_t i = 0; i < kCalls; ++i) {
      frame::Request r;
      size_t used = 0;
      if (frame::decode_request(read_request(fd, pending), r, used) != frame::Decoded::kComplete) break;
      r.es_di[0] = static_cast<char>('a' + i);
      answers += frame::encode_answer({static_cast<uint16_t>(r.ax | 1), r.es_di});
    }
    send_bytes(fd, answers);
    read_request(fd, pending);  // until the client hangs up
    ::close(fd);
  });
  {
    MultiplexClient client(milliseconds(1000));
    std::vector<MultiplexCall> calls;
    for (size_t i = 0; i < kCalls; ++i) calls.push_back({0x9901, "\x04", "?" + std::to_string(i)});
    client.post(dir.path(), {calls.begin(), calls.begin() + 4});
    client.post(dir.path(), {calls.begin() + 4, calls.end()});
    EXPECT_EQ(client.posted(), kCalls);
    std::vector<MultiplexAnswer> first = client.take(3);
    std::vector<MultiplexAnswer> rest = client.take(100);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(rest.size(), 7u);
    first.insert(first.end(), rest.begin(), rest.end());
    for (size_t i = 0; i < kCalls; ++i) {
      EXPECT_EQ(first[i].ax, 0x9901);
      EXPECT_EQ(first[i].es_di, std::string(1, static_cast<char>('a' + i)) + std::to_string(i));
    }
    EXPECT_EQ(client.posted(), 0u);
  }
  companion.join();
  ::close(listener);
}

// A companion that closes its connection between calls, with calls posted
// behind the ones it answered: the answers it gave are kept and the others
// go again over a new connection, as often as the companion answers some.
TEST(MultiplexClientOfARun, PostedCallsACompanionClosedOnAreSentAgain) {
  TempDir dir;
  KeptServer server(dir.path() + "/153.sock", 2);
  MultiplexClient client;
  std::vector<MultiplexCall> calls(5, {0x9900, "", kBuffer});
  client.post(dir.path(), calls);
  std::vector<MultiplexAnswer> answers = client.take(5);
  ASSERT_EQ(answers.size(), 5u);
  for (const MultiplexAnswer& a : answers) EXPECT_EQ(a.ax, 0x9901);
  EXPECT_EQ(server.connections(), 3);
}

// A silent companion costs one timeout: the calls posted behind the one
// waited for come back unchanged at once, and so does every later post.
TEST(MultiplexClientOfARun, ATimeoutFailsEveryPostedCall) {
  TempDir dir;
  KeptServer server(dir.path() + "/153.sock", 0, /*answers=*/false);
  MultiplexClient client(milliseconds(200));
  client.post(dir.path(), {{0x9900, "", kBuffer}, {0x9901, "\x04", kBuffer}});
  client.post(dir.path(), {{0x9901, "\x03", "ab"}});
  EXPECT_EQ(client.take(1).front().ax, 0x9900);
  auto start = std::chrono::steady_clock::now();
  std::vector<MultiplexAnswer> rest = client.take(2);
  client.post(dir.path(), {{0x9900, "", ""}});
  std::vector<MultiplexAnswer> later = client.take(1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(100));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].ax, 0x9901);
  EXPECT_EQ(rest[0].es_di, kBuffer);
  EXPECT_EQ(rest[1].es_di, "ab");
  EXPECT_EQ(later.front().ax, 0x9900);
  EXPECT_EQ(server.connections(), 1);
}

}  // namespace
}  // namespace vandrel::platform
