#pragma once
// A reply or hold file for an Env that no other writer shares (a system in
// memory, the reply preview), made of the Env's plain calls: no lock is
// taken, since no one else could wait on it.

#include <memory>

#include "platform/env.h"

namespace vandrel::platform {

/// A shared file that appends through `out` and looks at, cuts and mends
/// the file through `raw`; with no `raw` (nothing to mend: a file kept
/// elsewhere, a pipe) it is not mendable and cuts nothing.
std::unique_ptr<SharedFile> unlocked_shared_file(std::unique_ptr<OutputFile> out, std::unique_ptr<RawFile> raw);

}  // namespace vandrel::platform
