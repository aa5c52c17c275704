// The server's lines on dropped connections: one a kind and a second at
// most, with the count of those held back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbookd/drop_log.h"

namespace vandrel::callbook {
namespace {

using namespace std::chrono_literals;

TEST(DropLog, EachKindIsToldAtMostOnceASecondWithItsCount) {
  std::vector<std::string> lines;
  DropLog log([&lines](const std::string& line) { lines.push_back(line); });
  DropLog::Clock::time_point start{};
  start += 100s;
  log.note(Drop::kIdle, start);
  for (int i = 0; i < 40; ++i) log.note(Drop::kIdle, start + 10ms * i);
  log.note(Drop::kHttp, start + 500ms);  // a kind of its own is told at once
  log.tick(start + 900ms);               // not a second yet
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "callbookd: dropped a connection: idle for 10 seconds");
  EXPECT_EQ(lines[1], "callbookd: dropped a connection: an HTTP request, which this socket does not speak");
  log.tick(start + 1s);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "callbookd: dropped 40 connections: idle for 10 seconds");
  log.tick(start + 5s);
  EXPECT_EQ(lines.size(), 3u) << "nothing held back, nothing told";
  log.note(Drop::kIdle, start + 5s);
  log.note(Drop::kIdle, start + 5s);
  log.flush();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "callbookd: dropped a connection: idle for 10 seconds");
}

TEST(DropLog, GarbledBytesAreToldByWhatTheyAre) {
  struct Case {
    std::string received;
    Drop kind;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n", Drop::kHttp},
      {"POST /x HTTP/1.0\r\n", Drop::kHttp},
      {std::string("SAM1\x01\x99\xff\xff\xff\x7f", 10), Drop::kOversized},
      {"hello", Drop::kGarbage},
      {"", Drop::kGarbage},
  };
  for (const Case& c : cases) EXPECT_EQ(garbled_kind(c.received), c.kind) << c.received;
}

}  // namespace
}  // namespace vandrel::callbook
