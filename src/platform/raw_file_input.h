#pragma once
// A file opened for raw reading and writing, read as an input file from its
// start to the length it had when the reading began (asking for more would
// only hear that there is no more): for a reader, such as a LineReader, of a
// file that one open serves for the reading and the writing.

#include <memory>

#include "platform/env.h"

namespace vandrel::platform {

/// An input file over `file`, which must outlive it. Its reads are reads of
/// `file` at positions; a file of up to 64 KiB is read whole at once and its
/// bytes are held.
std::unique_ptr<InputFile> read_raw_file(RawFile& file);

}  // namespace vandrel::platform
