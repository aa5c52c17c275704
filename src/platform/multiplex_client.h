#pragma once
// The multiplex client of the host, for code outside the platform folder
// that makes the call itself (callbookd's query and the name of the place
// it serves on): the Unix-domain socket client on Linux, the named-pipe
// client on Windows. Both offer the same names: kDefaultSocketDir,
// kMultiplexTimeout, multiplex_socket_path and multiplex_client_call.

#if defined(_WIN32)
#include "platform/win32/multiplex_client.h"
#else
#include "platform/linux/multiplex_client.h"
#endif
