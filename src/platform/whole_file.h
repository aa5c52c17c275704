#pragma once
// Reading a file opened for reading whole, into one string.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/env.h"

namespace vandrel::platform {

/// The bytes of `file` to its end (its held bytes, when it has them); none
/// when there are more than `limit` of them. Read errors pass through.
std::optional<std::string> read_whole(InputFile& file, size_t limit = SIZE_MAX);

}  // namespace vandrel::platform
