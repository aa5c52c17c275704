// The socket client of the multiplex call against small servers run in the
// test, each misbehaving in its own way. Whatever goes wrong, the call must
// come back with AX and the buffer unchanged, and in time.


#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/multiplex_client.h"
#include "platform/multiplex_frame.h"
#include "unit/multiplex_test_servers.h"

namespace vandrel::platform {
namespace {

using namespace multiplex_test;
using std::chrono::milliseconds;


// A slash already at the end of the folder is not doubled, and an empty folder stands for
// /run/samapi.
TEST(MultiplexClient, SocketPathIsTheNumberInDecimal) {
  EXPECT_EQ(multiplex_socket_path("/tmp/x", 153), "/tmp/x/153.sock");
  EXPECT_EQ(multiplex_socket_path("/tmp/x/", 12), "/tmp/x/12.sock");
  EXPECT_EQ(multiplex_socket_path("", 153), "/run/samapi/153.sock");
}

TEST(MultiplexClient, AnAnsweringServerGivesItsAxAndBuffer) {
  TempDir dir;
  std::string seen;
  std::string filled = kBuffer;
  // Five characters replace five, so the buffer keeps its length; an answer with a buffer of
  // another length is refused, as FaultyAnswersAreNoProgram shows.
  filled.replace(0, 5, "Q1AAA");
  {
    // The handler writes `seen`, so the request is compared only after this block, when the server
    // object is gone.
    OneShotServer server(dir.path() + "/12.sock", [&](int fd, const std::string& request) {
      seen = request;
      send_bytes(fd, frame::encode_answer({0x0C01, filled}));
    });
    // The high byte of AX picks the socket: 0x0C is 12, hence 12.sock, just as 0x99 leads to
    // 153.sock.
    MultiplexAnswer answer = multiplex_client_call(dir.path(), 0x0C01, "\x04", kBuffer);
    EXPECT_EQ(answer.ax, 0x0C01);
    EXPECT_EQ(answer.es_di, filled);
  }
  EXPECT_EQ(seen, frame::encode_request({0x0C01, "\x04", kBuffer}));
}

// The client has to go on reading until the frame is whole, since each byte is sent by itself. The
// call passes three blanks because the answer "abc" must match the buffer's length.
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
  // Closing the listener leaves its socket file behind, so the path exists but connecting to it
  // fails, unlike the missing path above.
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
  // A sound answer that several cases damage in a single place. It carries AX 0x9901 while the
  // call sends 0x9900, so a faulty answer taken by mistake would show in AX.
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
    // Waking only on the client's hang-up keeps the connection open without a word, so the
    // client's own deadline has to end the call.
    pollfd entry{fd, POLLRDHUP, 0};
    ::poll(&entry, 1, 5000);  // until the client hangs up
  });
  auto start = std::chrono::steady_clock::now();
  MultiplexAnswer answer =
      multiplex_client_call(dir.path(), 0x9900, "", kBuffer, milliseconds(200));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.ax, 0x9900);
  EXPECT_EQ(answer.es_di, kBuffer);
  // The bound is far above the 200 ms deadline to allow for a slow machine, yet below the server's
  // 5000 ms, so a client that waited for the server to close would fail here.
  EXPECT_LT(took, milliseconds(3000)) << "the deadline was not kept";
}

// The system completes a connection to a listening socket before anyone accepts it, so connecting
// can succeed here and the deadline must also cover the wait for an answer.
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
  // One byte more than the largest buffer a frame may carry; the caller still gets its buffer back
  // at full length.
  std::string huge(frame::kMaxFrameBuffer + 1, ' ');
  MultiplexAnswer answer = multiplex_client_call(dir.path(), 0x9901, "", huge);
  EXPECT_EQ(answer.es_di.size(), huge.size());
}

// The folder alone is 205 characters, more than the roughly 100 bytes a Unix socket address has
// for its path, so the call must give up before connecting and not cut the path short.
TEST(MultiplexClient, TooLongASocketPathIsNoProgram) {
  std::string deep = "/tmp/" + std::string(200, 'd');
  EXPECT_EQ(multiplex_client_call(deep, 0x9900, "", kBuffer).ax, 0x9900);
}

}  // namespace
}  // namespace vandrel::platform
