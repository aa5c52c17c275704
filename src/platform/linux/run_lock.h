#pragma once
// The run lock on Linux: flock on a lock file of its own. The kernel lets go
// of it when the process ends, a kill -9 or a crash included, so a lock of a
// dead run never stands in the way. The wrappers lock the installation
// folder itself with flock; that is another file, so the two never wait on
// each other.

#include <chrono>
#include <memory>
#include <string>

#include "platform/env.h"

namespace vandrel::platform {

/// Takes the lock on `host_path` (created with mode 0666 less the umask when
/// missing; an existing one that may only be read is locked all the same),
/// waiting up to `longest_wait` while another process holds it; null when
/// it still does then (see `Env::lock_run`).
std::unique_ptr<RunLock> lock_host_file(const std::string& host_path,
                                        std::chrono::milliseconds longest_wait);

}  // namespace vandrel::platform
