#pragma once
// A log file read through zlib when it is compressed: logrotate leaves
// VANDACT.LOG.2.gz and older behind. Whether a file is compressed is told
// from its first bytes (the gzip magic), not from its name.

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel::report {

/// How the detail of an error of compressed data begins, after the path.
inline constexpr std::string_view kCompressedDataProblem = "compressed data";

/// `file` as it reads, or inflated when it begins with the gzip magic.
/// Compressed data that cannot be inflated raise error 57 naming `path`.
std::unique_ptr<platform::InputFile> decompressing(std::unique_ptr<platform::InputFile> file,
                                                   std::string path);

}  // namespace vandrel::report
