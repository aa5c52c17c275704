// The client of a run against companions that keep its connection, drop
// it, fall silent or start late: one connection carries every call, and a
// companion that failed is not waited for again.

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

// A companion started during a run is used once the pause after the look
// that missed it is over, whether nothing stood at its path or a socket
// left by a companion that had gone; before that the calls fail at once,
// posted ones too. One that took a call and fell silent is never asked again.
TEST(MultiplexClientOfARun, ACompanionStartedDuringTheRunIsFoundAfterThePause) {
  constexpr auto kPause = milliseconds(150);
  struct Case {
    const char* name;
    bool stale_socket;  // a socket file with no listener at the first call
  };
  for (const Case& c : {Case{"no socket", false}, Case{"a socket nobody listens on", true}}) {
    TempDir dir;
    std::string path = dir.path() + "/153.sock";
    if (c.stale_socket) ::close(listen_on(path));
    MultiplexClient client(milliseconds(2000), kPause);
    EXPECT_FALSE(client.absent(dir.path(), 153)) << c.name << ": not looked at yet";
    EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9900) << c.name;
    EXPECT_TRUE(client.absent(dir.path(), 153)) << c.name;
    EXPECT_FALSE(client.absent(dir.path(), 12)) << c.name << ": another number";
    EXPECT_FALSE(client.absent(dir.path() + "/other", 153)) << c.name << ": another folder";
    ::unlink(path.c_str());
    KeptServer server(path, 0);
    auto missed = std::chrono::steady_clock::now();
    EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9900) << c.name << ": within the pause";
    std::vector<MultiplexAnswer> posted = post_and_take(client, dir.path(), {{0x9901, "\x04", kBuffer}});
    ASSERT_EQ(posted.size(), 1u) << c.name;
    EXPECT_EQ(posted[0].ax, 0x9901) << c.name << ": a posted call within the pause";
    if (std::chrono::steady_clock::now() - missed < kPause) {
      EXPECT_EQ(server.connections(), 0) << c.name;
    }
    std::this_thread::sleep_for(kPause + milliseconds(20));
    EXPECT_FALSE(client.absent(dir.path(), 153)) << c.name << ": after the pause";
    EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9901) << c.name << ": after the pause";
    EXPECT_FALSE(client.absent(dir.path(), 153)) << c.name << ": answering";
    EXPECT_EQ(server.connections(), 1) << c.name;
    EXPECT_FALSE(client.silent()) << c.name;
  }

  TempDir dir;
  KeptServer hung(dir.path() + "/153.sock", 0, /*answers=*/false);
  MultiplexClient client(milliseconds(100), milliseconds(1));
  EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9900);
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(client.call(dir.path(), 0x9900, "", kBuffer).ax, 0x9900);
  EXPECT_EQ(hung.connections(), 1) << "a silent companion asked again";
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
