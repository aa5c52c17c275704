#pragma once
// The files of env.h on POSIX file descriptors. Every path here is a host
// path (see host_path.h); every failure raises the numbered error of its
// errno, naming the path.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"

namespace vandrel::platform {

/// How an output file treats what the file already holds.
enum class OutputMode {
  kAppend,  ///< keep it and write after its end
  kCreate,  ///< empty the file first
};

/// What an open does with a path that does not exist.
enum class Existing {
  kAny,   ///< raise 53 or 76 as usual; an output or raw file is created
  kOnly,  ///< give nothing (a null file, no length, false) and create nothing
};

/// Opens a regular file for reading; a folder or a named pipe raises 75.
std::unique_ptr<InputFile> open_input_file(const std::string& host_path,
                                           Existing existing = Existing::kAny);
/// Opens a file for writing, creating it (mode 0666 less the umask) when missing.
std::unique_ptr<OutputFile> open_output_file(const std::string& host_path, OutputMode mode,
                                             Existing existing = Existing::kAny);
/// Opens a small file mapped into memory for `size` bytes (see
/// `Env::open_mapped`), made or grown to that size.
std::unique_ptr<RawFile> open_mapped_file(const std::string& host_path, size_t size,
                                          Existing existing = Existing::kAny);
/// Opens a reply or hold file for appending one reply under its flock
/// (see `Env::open_shared`), creating it when missing.
std::unique_ptr<SharedFile> open_shared_file(const std::string& host_path,
                                             Existing existing = Existing::kAny);
/// Opens a file for reading and writing at positions, creating it when missing.
std::unique_ptr<RawFile> open_raw_file(const std::string& host_path,
                                       Existing existing = Existing::kAny);
/// Opens an existing file for reading and writing at positions; one that
/// may not be written is opened for reading only (its writes then raise).
/// Never creates a file.
std::unique_ptr<RawFile> open_existing_raw_file(const std::string& host_path,
                                                Existing existing = Existing::kAny);
/// Opens an existing regular file for reading and writing at positions, to
/// mend its end; null when it is missing, no regular file, or may not be
/// read and written (see `Env::open_to_mend`).
std::unique_ptr<RawFile> open_file_to_mend(const std::string& host_path);
/// The length of a file, with the errors of `open_input_file`.
std::optional<uint64_t> host_file_length(const std::string& host_path,
                                         Existing existing = Existing::kAny);
/// Where a reader of an input file opened by `open_input_file` stands: its
/// descriptor and the bytes read from it so far.
struct ReadState {
  int fd = -1;
  uint64_t read = 0;
};
/// The read state of `file`; none for a file not opened here (one served
/// from memory).
std::optional<ReadState> read_state(InputFile& file);
/// Deletes a file; false when it was missing and `existing` is kOnly.
bool remove_host_file(const std::string& host_path, Existing existing = Existing::kAny);

}  // namespace vandrel::platform
