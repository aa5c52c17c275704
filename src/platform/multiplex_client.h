#pragma once
// The multiplex call of the host: the resident callsign database program is
// the companion `callbookd`, reached over the place of multiplex number N.
// A call sends one request frame and reads one answer frame
// (platform/multiplex_frame.h). The host's half (linux/multiplex_client.cc,
// win32/multiplex_client.cc) decides the place:
//
// - On Linux, the Unix-domain stream socket `DIR/N.sock`, DIR from
//   SAMAPI_DIR, else /run/samapi.
// - On Windows, the named pipe `\\.\pipe\samapi-N`. Windows has no folder
//   for the pipes; SAMAPI_DIR, where it is set, keeps several databases apart
//   instead: the pipe is then `\\.\pipe\samapi-<SAMAPI_DIR>-N`, with every
//   `\`, `/` and `:` of the value written as `_` (SAMAPI_DIR=C:\bbs\one gives
//   `\\.\pipe\samapi-C__bbs_one-153`).
//
// A `MultiplexClient` lives for a run: it keeps its connection open from
// call to call (a run makes one lookup a request, three calls each),
// makes it again when the companion has dropped it (for instance after its
// idle timeout), and stops asking a companion that did not answer in time:
// every later call of the run comes back at once as "no program", so a hung
// companion costs one timeout per run. A companion that is missing (no
// socket, or none listening) is not asked either, but on Linux only for a
// pause (`kAbsentPause`): one started during a run is found then, and the
// calls of a run without one cost no system call but one look a pause.
//
// Calls are posted (`post`) and their answers taken later (`take`). On
// Linux a posted call goes out at once: the companion answers while the run
// does its own work, so that a lookup costs the run little more than the
// encoding of its frames. Windows makes posted calls one by one when they
// are taken.

#include <chrono>
#include <deque>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace vandrel::platform {

/// The value of SAMAPI_DIR when it is not set: /run/samapi on Linux, the
/// empty value (the plain pipe names) on Windows.
extern const std::string_view kDefaultSocketDir;
/// How long one call may take from connecting to the last byte of the answer.
inline constexpr std::chrono::milliseconds kMultiplexTimeout{2000};
/// How long the Linux client leaves a missing companion's socket alone
/// before it looks for it again.
inline constexpr std::chrono::milliseconds kAbsentPause{1000};

/// The socket path or pipe name of multiplex number `mux` for the
/// SAMAPI_DIR value `socket_dir` (empty text stands for `kDefaultSocketDir`).
std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux);

/// The calls of one run to the companion, over one kept connection.
class MultiplexClient {
 public:
  explicit MultiplexClient(std::chrono::milliseconds timeout = kMultiplexTimeout,
                           std::chrono::milliseconds absent_pause = kAbsentPause);
  ~MultiplexClient();
  MultiplexClient(const MultiplexClient&) = delete;
  MultiplexClient& operator=(const MultiplexClient&) = delete;

  /// Makes one multiplex call through the companion's socket or pipe for
  /// `socket_dir`. No socket or pipe, a refused connection, a pipe busy until
  /// the timeout, a timeout or a short or garbled answer count as no program:
  /// AX and the buffer come back unchanged, and the place is not tried again
  /// by this client (on Linux, a missing or refusing place not again before
  /// the absent pause is over). It never raises for those.
  MultiplexAnswer call(std::string_view socket_dir, uint16_t ax, std::string_view ds_si,
                       std::string es_di);
  /// Posts `calls`, all to the multiplex number of the first, for `take`,
  /// which gives their answers in the order the calls were posted, after
  /// the answers of every call posted before them. On Linux they go out at
  /// once, all their request frames in one send, and nothing is waited for
  /// but the connection itself; a failure makes every call not yet taken
  /// come back unchanged, as for `call` (a call too large to send fails
  /// alone). On Windows they wait to be made, one after the other, when
  /// they are taken. Returns whether they went out ahead (Linux).
  bool post(std::string_view socket_dir, std::vector<MultiplexCall> calls);
  /// The answers to the next `count` posted calls not yet taken, in order,
  /// waiting for them as `call` does (the timeout counts from here). On
  /// Linux, when any of them failed, all `count` come back unchanged. Fewer
  /// answers than `count` when fewer calls are posted.
  std::vector<MultiplexAnswer> take(size_t count);
  /// How many posted calls have not been taken.
  size_t posted() const { return connection_->posted(); }
  /// Whether a call for `socket_dir` and multiplex number `mux` would come
  /// back unchanged at once: the place was given up on and is not looked at
  /// again yet (see `MultiplexHost::multiplex_absent`).
  bool absent(std::string_view socket_dir, unsigned mux) { return connection_->absent(socket_dir, mux); }
  /// Whether this client gave up on a companion that was there: one that
  /// took the connection but did not answer in time, broke it off, or
  /// answered garbled (see `MultiplexHost::multiplex_silent`).
  bool silent() const { return connection_->silent(); }

 private:
  // The host's kept socket or pipe (linux/ and win32/multiplex_client.cc).
  // The host that cannot send calls ahead keeps the default `post`, `take`
  // and `sends_ahead`, which make the posted calls one by one when they are
  // taken.
  class Connection {
   public:
    virtual ~Connection() = default;
    virtual MultiplexAnswer call(std::string_view socket_dir, uint16_t ax,
                                 std::string_view ds_si, std::string es_di) = 0;
    virtual void post(std::string_view socket_dir, std::vector<MultiplexCall> calls);
    virtual std::vector<MultiplexAnswer> take(size_t count);
    virtual size_t posted() const { return queued_.size(); }
    virtual bool sends_ahead() const { return false; }
    virtual bool absent(std::string_view /*socket_dir*/, unsigned /*mux*/) { return false; }
    bool silent() const { return silent_; }

   protected:
    bool silent_ = false;  // set by the host's half when it gives up on a reached companion

   private:
    struct Queued {
      std::string socket_dir;
      MultiplexCall call;
    };
    std::deque<Queued> queued_;
  };
  struct HostConnection;
  static std::unique_ptr<Connection> host_connection(std::chrono::milliseconds timeout,
                                                     std::chrono::milliseconds absent_pause);

  std::unique_ptr<Connection> connection_;
};

/// One call through a client of its own, as a program that makes a single
/// call uses it.
MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout = kMultiplexTimeout);

}  // namespace vandrel::platform
