#pragma once
// The multiplex call on Windows: the resident callsign database program is
// the companion `callbookd`, reached over the named pipe of multiplex number
// N, `\\.\pipe\samapi-N`. A call sends one request frame and reads one
// answer frame (platform/multiplex_frame.h), as on Linux; a `MultiplexClient`
// keeps the pipe open for the run, opens it again once when the companion has
// dropped it, and stops asking a companion that is missing or too slow.
//
// Windows has no folder for the pipes; SAMAPI_DIR, where it is set, keeps
// several databases apart instead: the pipe is then
// `\\.\pipe\samapi-<SAMAPI_DIR>-N`, with every `\`, `/` and `:` of the value
// written as `_` (SAMAPI_DIR=C:\bbs\one gives `\\.\pipe\samapi-C__bbs_one-153`).
// The names keep those of the Linux client so that both ends build alike.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::platform {

/// The value of SAMAPI_DIR that stands for the plain pipe names.
inline constexpr std::string_view kDefaultSocketDir = "";
/// How long one call may take from connecting to the last byte of the answer.
inline constexpr std::chrono::milliseconds kMultiplexTimeout{2000};

/// The pipe name of multiplex number `mux` for the SAMAPI_DIR value
/// `socket_dir` (empty text for the plain name).
std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux);

/// The calls of one run to the companion, over one kept pipe.
class MultiplexClient {
 public:
  explicit MultiplexClient(std::chrono::milliseconds timeout = kMultiplexTimeout);
  ~MultiplexClient();
  MultiplexClient(const MultiplexClient&) = delete;
  MultiplexClient& operator=(const MultiplexClient&) = delete;

  /// Makes one multiplex call through the companion's pipe for `socket_dir`.
  /// No pipe, a busy pipe until the timeout, a timeout or a short or garbled
  /// answer count as no program: AX and the buffer come back unchanged, and
  /// the pipe is not tried again by this client. It never raises for those.
  MultiplexAnswer call(std::string_view socket_dir, uint16_t ax, std::string_view ds_si,
                       std::string es_di);
  /// Makes `calls` one after the other over the kept pipe (the Linux client
  /// sends them at once); the answers in order.
  std::vector<MultiplexAnswer> call_all(std::string_view socket_dir,
                                        const std::vector<MultiplexCall>& calls);

 private:
  enum class Outcome { kAnswered, kDropped, kFailed };

  Outcome exchange(std::string request, size_t sent_size, MultiplexAnswer& answer,
                   std::chrono::steady_clock::time_point deadline);
  bool open(const std::string& name, std::chrono::steady_clock::time_point deadline);
  void close();

  std::chrono::milliseconds timeout_;
  void* pipe_ = nullptr;   // HANDLE of the kept pipe, or null
  void* event_ = nullptr;  // HANDLE of the event its transfers wait on
  std::string connected_name_;
  std::vector<std::string> given_up_;
};

/// One call through a client of its own, as a program that makes a single
/// call uses it.
MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout = kMultiplexTimeout);

}  // namespace vandrel::platform
