#pragma once
// The multiplex call on Linux: the resident callsign database program is the
// companion `callbookd`, reached over the Unix-domain stream socket
// `DIR/N.sock` of multiplex number N (DIR from SAMAPI_DIR, else /run/samapi).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel::platform {

/// Makes one multiplex call through the companion's socket. No socket, a
/// refused connection, a timeout or a garbled answer count as no program:
/// AX and the buffer come back unchanged. `socket_dir` is the folder of the
/// sockets.
MultiplexAnswer multiplex_client_call(std::string_view socket_dir, uint16_t ax,
                                      std::string_view ds_si, std::string es_di);

}  // namespace vandrel::platform
