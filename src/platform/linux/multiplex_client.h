#pragma once
// The multiplex call on Linux: the resident callsign database program is the
// companion `callbookd`, reached over the Unix-domain stream socket
// `DIR/N.sock` of multiplex number N (DIR from SAMAPI_DIR, else /run/samapi).
// Each call opens one connection, sends one request frame and reads one
// answer frame (platform/multiplex_frame.h).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel::platform {

/// The folder of the sockets when SAMAPI_DIR is not set.
inline constexpr std::string_view kDefaultSocketDir = "/run/samapi";
/// How long one call may take from connecting to the last byte of the answer.
inline constexpr std::chrono::milliseconds kMultiplexTimeout{2000};

/// The socket path of multiplex number `mux` in `socket_dir` (empty text
/// stands for `kDefaultSocketDir`).
std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux);

/// Makes one multiplex call through the companion's socket in `socket_dir`
/// (empty text stands for `kDefaultSocketDir`). No socket, a refused
/// connection, a timeout or a short or garbled answer count as no program:
/// AX and the buffer come back unchanged. It never raises for those.
MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout = kMultiplexTimeout);

}  // namespace vandrel::platform
