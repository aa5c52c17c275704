#pragma once
// The multiplex call on Windows: the resident callsign database program is
// the companion `callbookd`, reached over the named pipe of multiplex number
// N, `\\.\pipe\samapi-N`. Each call opens the pipe, sends one request frame
// and reads one answer frame (platform/multiplex_frame.h), as on Linux.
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

#include "platform/env.h"

namespace vandrel::platform {

/// The value of SAMAPI_DIR that stands for the plain pipe names.
inline constexpr std::string_view kDefaultSocketDir = "";
/// How long one call may take from connecting to the last byte of the answer.
inline constexpr std::chrono::milliseconds kMultiplexTimeout{2000};

/// The pipe name of multiplex number `mux` for the SAMAPI_DIR value
/// `socket_dir` (empty text for the plain name).
std::string multiplex_socket_path(std::string_view socket_dir, unsigned mux);

/// Makes one multiplex call through the companion's pipe for `socket_dir`.
/// No pipe, a busy pipe until the timeout, a timeout or a short or garbled
/// answer count as no program: AX and the buffer come back unchanged. It
/// never raises for those.
MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di,
                                      std::chrono::milliseconds timeout = kMultiplexTimeout);

}  // namespace vandrel::platform
