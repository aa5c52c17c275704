// The named-pipe client of the multiplex call against a small pipe server
// in the test: a whole answer is taken, and everything else (no pipe, a
// garbled, short, resized or late answer) counts as no program.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/multiplex_frame.h"
#include "platform/multiplex_client.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {
namespace {

using std::chrono::milliseconds;

// A pipe label of this test process alone, so that no callbookd answers.
std::string test_label(const char* what) {
  return std::string("vandrel-test-") + std::to_string(::GetCurrentProcessId()) + "-" + what;
}

// Serves one client on the pipe of `label` and multiplex 153: reads one
// request frame and writes `reply(request)` back (nothing when it is empty,
// holding the connection until the client leaves).
class OneCallServer {
 public:
  template <typename Reply>
  OneCallServer(const std::string& label, Reply reply) {
    // The pipe is made here and not in the thread, so it exists when the constructor returns and a
    // call right after it finds it.
    pipe_ = ::CreateNamedPipeA(multiplex_socket_path(label, 153).c_str(), PIPE_ACCESS_DUPLEX,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                               nullptr);
    EXPECT_NE(pipe_, INVALID_HANDLE_VALUE);
    thread_ = std::thread([this, reply] {
      // A client can connect between CreateNamedPipeA and this call; ConnectNamedPipe then fails
      // with ERROR_PIPE_CONNECTED, which counts as connected.
      if (!::ConnectNamedPipe(pipe_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
      std::string received;
      frame::Request request;
      size_t used = 0;
      char chunk[512];
      DWORD got = 0;
      // Decodes before each read, so the loop ends as soon as the frame is whole, and no read
      // waits for bytes that a client expecting its answer will not send.
      while (frame::decode_request(received, request, used) == frame::Decoded::kIncomplete &&
             ::ReadFile(pipe_, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        received.append(chunk, got);
      }
      std::string answer = reply(request);
      DWORD written = 0;
      // FlushFileBuffers waits until the client has read the answer; DisconnectNamedPipe would
      // throw away unread bytes.
      if (!answer.empty()) {
        ::WriteFile(pipe_, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr);
        ::FlushFileBuffers(pipe_);
      } else {
        // Blocks until the client gives up and closes its end, so the client meets its timeout and
        // not a broken pipe.
        while (::ReadFile(pipe_, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        }
      }
      ::DisconnectNamedPipe(pipe_);
    });
  }
  ~OneCallServer() {
    // The thread uses pipe_, so it has to end before the handle is closed. The thread waits for a
    // client first, so each server needs one call.
    thread_.join();
    ::CloseHandle(pipe_);
  }

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::thread thread_;
};

// 0x9901: multiplex number 153 (99h) in the high byte, which has to lead the client to the pipe of
// 153, and 01h in the low byte.
constexpr uint16_t kLookup = 153 << 8 | 0x01;

TEST(PipeClient, PipeNamesFollowTheMultiplexNumberAndTheLabel) {
  EXPECT_EQ(multiplex_socket_path("", 153), R"(\\.\pipe\samapi-153)");
  EXPECT_EQ(multiplex_socket_path("", 7), R"(\\.\pipe\samapi-7)");
  // The colon and each backslash become an underscore, so C:\BBS\ONE gives C__BBS_ONE; an empty
  // label drops its part together with the dash.
  EXPECT_EQ(multiplex_socket_path(R"(C:\BBS\ONE)", 153), R"(\\.\pipe\samapi-C__BBS_ONE-153)");
  EXPECT_EQ(multiplex_socket_path("/tmp/x", 12), R"(\\.\pipe\samapi-_tmp_x-12)");
}

TEST(PipeClient, TakesAWholeAnswer) {
  const std::string label = test_label("whole");
  OneCallServer server(label, [](const frame::Request& request) {
    std::string buffer = request.es_di;
    // Replaces 5 bytes by 5, so the answer keeps the size of the request buffer, 80.
    buffer.replace(0, 5, "Q1AAA");
    return frame::encode_answer({static_cast<uint16_t>(request.ax + 1), buffer});
  });
  MultiplexAnswer answer = multiplex_client_call(label, kLookup, "\x04request", std::string(80, ' '));
  EXPECT_EQ(answer.ax, kLookup + 1);
  EXPECT_EQ(answer.es_di, "Q1AAA" + std::string(75, ' '));
}

TEST(PipeClient, AnythingButAWholeAnswerOfTheSameSizeIsNoProgram) {
  struct Case {
    const char* what;
    std::string (*reply)(const frame::Request&);
  };
  const Case cases[] = {
      {"a garbled answer", [](const frame::Request&) { return std::string("XXXX and more"); }},
      {"a short answer",
       [](const frame::Request& r) { return frame::encode_answer({1, r.es_di}).substr(0, 8); }},
      {"an answer of another size",
       [](const frame::Request& r) { return frame::encode_answer({1, r.es_di + "!"}); }},
      {"no answer before the timeout", [](const frame::Request&) { return std::string(); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string label = test_label("bad") + std::to_string(++n);
    OneCallServer server(label, c.reply);
    auto start = std::chrono::steady_clock::now();
    MultiplexAnswer answer =
        multiplex_client_call(label, kLookup, "\x04", std::string(10, 'b'), milliseconds(300));
    // No program shows as the call's own ax and buffer coming back unchanged. The encoded frames
    // here carry ax 1, so an answer wrongly taken would differ.
    EXPECT_EQ(answer.ax, kLookup) << c.what;
    EXPECT_EQ(answer.es_di, std::string(10, 'b')) << c.what;
    // Ten times the timeout of 300 ms, which leaves room for a slow machine but fails a client
    // that waits much longer than told.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.what;
  }
}

TEST(PipeClient, NoPipeIsNoProgram) {
  MultiplexAnswer answer =
      multiplex_client_call(test_label("none"), kLookup, "\x04", "buffer", milliseconds(300));
  EXPECT_EQ(answer.ax, kLookup);
  EXPECT_EQ(answer.es_di, "buffer");
}

}  // namespace
}  // namespace vandrel::platform
