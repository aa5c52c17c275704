#pragma once
// The multiplex call on Linux: the resident callsign database program is the
// companion `callbookd`, reached over the Unix-domain stream socket
// `DIR/N.sock` of multiplex number N (DIR from SAMAPI_DIR, else /run/samapi).
// A call sends one request frame and reads one answer frame
// (platform/multiplex_frame.h).
//
// A `MultiplexClient` lives for a run: it keeps its connection open from
// call to call (a lookup is three calls, a run makes one lookup a request),
// makes it again once when the companion has dropped it (for instance after
// its idle timeout), and stops asking a companion that is missing or did not
// answer in time: every later call of the run comes back at once as "no
// program", so a hung companion costs one timeout per run.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::platform {

/// The folder of the sockets when SAMAPI_DIR is not set.
inline constexpr std::string_view kDefaultSocketDir = "/run/samapi";
/// How long one call may take from connecting to the last byte of the answer.
inline constexpr std::chrono::milliseconds kMultiplexTimeout{2000};

/// The socket path of multiplex number `mux` in `socket_dir` (empty text
/// stands for `kDefaultSocketDir`).
std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux);

/// The calls of one run to the companion, over one kept connection.
class MultiplexClient {
 public:
  explicit MultiplexClient(std::chrono::milliseconds timeout = kMultiplexTimeout);
  ~MultiplexClient();
  MultiplexClient(const MultiplexClient&) = delete;
  MultiplexClient& operator=(const MultiplexClient&) = delete;

  /// Makes one multiplex call through the companion's socket in `socket_dir`
  /// (empty text stands for `kDefaultSocketDir`). No socket, a refused
  /// connection, a timeout or a short or garbled answer count as no program:
  /// AX and the buffer come back unchanged, and the socket is not tried again
  /// by this client. It never raises for those.
  MultiplexAnswer call(std::string_view socket_dir, uint16_t ax, std::string_view ds_si,
                       std::string es_di);
  /// Makes `calls`, all to the multiplex number of the first, with one send
  /// of all their request frames and one wait for all their answers: the
  /// three calls of a lookup cost one round trip. The answers in order; on
  /// any failure every call comes back unchanged, as for `call`.
  std::vector<MultiplexAnswer> call_all(std::string_view socket_dir,
                                        const std::vector<MultiplexCall>& calls);

 private:
  enum class Outcome {
    kAnswered,  ///< a whole answer of the right size came back
    kDropped,   ///< the companion had closed the kept connection before answering
    kFailed,    ///< no answer: a timeout, a garbled or wrong answer
  };

  Outcome exchange(std::string_view requests, const std::vector<MultiplexCall>& calls,
                   std::vector<MultiplexAnswer>& answers,
                   std::chrono::steady_clock::time_point deadline);
  bool connect_to(const std::string& path, std::chrono::steady_clock::time_point deadline);
  void disconnect();
  bool given_up(const std::string& path) const;

  std::chrono::milliseconds timeout_;
  int fd_ = -1;
  std::string connected_path_;
  std::vector<std::string> given_up_;  // sockets not asked again in this run
};

/// One call through a client of its own, as a program that makes a single
/// call uses it.
MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout = kMultiplexTimeout);

}  // namespace vandrel::platform
