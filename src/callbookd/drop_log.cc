/*
 * Reports dropped connections without flooding the log. Each kind of drop has its own counter and
 * time of last report: note() writes the first one at once and holds back those that follow within
 * a second, and tick() must be called regularly to write what is held. flush() writes the
 * remainder whatever the time.
 */
#include "callbookd/drop_log.h"

#include <cstdio>

#include "platform/multiplex_frame.h"

namespace vandrel::callbook {
namespace {

// Indexed by the value of Drop, so the order here must match that of the enum.
constexpr const char* kReasons[] = {
    "bytes that are no request frame",
    "a frame announcing more than 64 KiB",
    "an HTTP request, which this socket does not speak",
    "idle for 10 seconds",
    "stalled in a call for 2 seconds (half a request sent, or answers not read)",
    "the most connections were open: the one silent the longest made room",
    "an error of the connection",
};

constexpr auto kAtMostEvery = std::chrono::seconds(1);

}  // namespace

// Meant for input already refused: a correct start can then only mean an excessive length. A
// method cut short, such as "GE", counts as garbage.
Drop garbled_kind(std::string_view received) {
  if (received.starts_with(platform::frame::kMagic)) return Drop::kOversized;
  for (std::string_view method : {"GET ", "POST ", "HEAD ", "PUT ", "DELETE ", "OPTIONS ",
                                  "CONNECT ", "PATCH ", "TRACE ", "PRI * HTTP"}) {
    if (received.starts_with(method)) return Drop::kHttp;
  }
  return Drop::kGarbage;
}

DropLog::DropLog(Writer write) : write_(std::move(write)) {
  if (!write_) write_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void DropLog::note(Drop why, Clock::time_point now) {
  auto kind = static_cast<size_t>(why);
  ++kinds_[kind].held;
  // With drops at 0, 0.2 and 0.5 seconds, the first is told at once and a tick() from second 1 on
  // writes "dropped 2 connections".
  if (!kinds_[kind].told || now - kinds_[kind].last_told >= kAtMostEvery) tell(kind, now);
}

void DropLog::tick(Clock::time_point now) {
  for (size_t kind = 0; kind < kKinds; ++kind) {
    if (kinds_[kind].held > 0 && now - kinds_[kind].last_told >= kAtMostEvery) tell(kind, now);
  }
}

void DropLog::flush() {
  for (size_t kind = 0; kind < kKinds; ++kind) {
    if (kinds_[kind].held > 0) tell(kind, Clock::now());
  }
}

void DropLog::tell(size_t kind, Clock::time_point now) {
  long long count = kinds_[kind].held;
  std::string line = "callbookd: dropped " +
                     (count == 1 ? std::string("a connection") : std::to_string(count) + " connections") +
                     ": " + kReasons[kind];
  write_(line);
  // Sets the time told, the told mark and a held count of zero, so no drop is counted twice.
  kinds_[kind] = {now, true, 0};
}

}  // namespace vandrel::callbook
