#pragma once
// The files of env.h on Windows file handles. Every path here is a native
// path (see host_path.h); every failure raises the numbered error of its
// GetLastError code, naming the path. Files are opened with every sharing
// right, so that, as on Linux, a file another program holds open can still
// be read, appended to or deleted.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"

namespace vandrel::platform {

/// How an output file treats what the file already holds.
enum class OutputMode {
  kAppend,  ///< keep it and write after its end
  kCreate,  ///< empty the file first
};

/// Opens a file for reading; a folder raises 75.
std::unique_ptr<InputFile> open_input_file(const std::string& native_path);
/// Opens a file for writing, creating it when missing.
std::unique_ptr<OutputFile> open_output_file(const std::string& native_path, OutputMode mode);
/// Opens a file for reading and writing at positions, creating it when missing.
std::unique_ptr<RawFile> open_raw_file(const std::string& native_path);
/// Opens an existing file for reading and writing at positions in one step;
/// one that may not be written is opened for reading only (its writes then
/// raise). Raises as `open_input_file` does for a missing file and creates
/// nothing (see `Env::open_existing_raw`).
std::unique_ptr<RawFile> open_existing_raw_file(const std::string& native_path);
/// Opens a reply or hold file for appending one reply under an exclusive
/// lock on its whole range (see `Env::open_shared`), creating it when missing.
std::unique_ptr<SharedFile> open_shared_file(const std::string& native_path);
/// Opens an existing disk file for reading and writing at positions, to mend
/// its end; null when it is missing, no disk file or may not be read and
/// written (see `Env::open_to_mend`).
std::unique_ptr<RawFile> open_file_to_mend(const std::string& native_path);
/// The length of a file, with the errors of `open_input_file`.
uint64_t native_file_length(const std::string& native_path);
/// Deletes a file.
void remove_native_file(const std::string& native_path);
/// Renames `from` to `to`, replacing a file of that name (see Env::replace_file).
void replace_native_file(const std::string& from, const std::string& to);
/// Forces a file written before to stable storage; a file deleted since is
/// left alone.
void flush_native_file(const std::string& native_path);

}  // namespace vandrel::platform
