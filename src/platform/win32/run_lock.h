#pragma once
// The run lock on Windows: LockFileEx on the first byte of a lock file of
// its own. The system lets go of it when the handle is closed or the process
// ends, however it ends.

#include <chrono>
#include <memory>
#include <string>

#include "platform/env.h"

namespace vandrel::platform {

/// Takes the lock on `native_path` (created when missing), waiting up to
/// `longest_wait` while another process holds it; null when it still does
/// then (see `Env::lock_run`).
std::unique_ptr<RunLock> lock_native_file(const std::string& native_path,
                                          std::chrono::milliseconds longest_wait);

}  // namespace vandrel::platform
