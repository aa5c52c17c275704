#pragma once
// The server's log of the connections it drops. Each kind of drop has a
// line of its own naming the reason, at most one a second: drops that come
// faster (a flood, a scan, hundreds of idle clients at once) are counted and
// told with the next line of their kind, so that a log is never flooded and
// no drop goes untold.

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace vandrel::callbook {

enum class Drop {
  kGarbage,    ///< bytes that open no request frame
  kOversized,  ///< a frame announcing more than the most a frame may carry
  kHttp,       ///< an HTTP request sent to the socket
  kIdle,       ///< quiet between two calls for the idle limit
  kStalled,    ///< stalled in a call (half a request, answers not taken)
  kEvicted,    ///< made room for a new connection
  kFailed,     ///< an error of the connection
};

/// The kind of garbled bytes at the start of what a client sent.
Drop garbled_kind(std::string_view received);

class DropLog {
 public:
  using Clock = std::chrono::steady_clock;
  using Writer = std::function<void(const std::string& line)>;

  /// Lines go to `write` (standard error by default), each without a line end.
  explicit DropLog(Writer write = {});

  /// A connection dropped for `why` at `now`.
  void note(Drop why, Clock::time_point now = Clock::now());
  /// Tells the drops held back whose kind has had no line for a second.
  void tick(Clock::time_point now = Clock::now());
  /// Tells every drop held back (at the end of serving).
  void flush();

 private:
  static constexpr size_t kKinds = 7;
  struct Kind {
    Clock::time_point last_told{};
    bool told = false;
    long long held = 0;
  };
  void tell(size_t kind, Clock::time_point now);

  Writer write_;
  std::array<Kind, kKinds> kinds_{};
};

}  // namespace vandrel::callbook
