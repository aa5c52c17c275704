#pragma once
// The lengths of the files of one folder on Linux: the folder is opened once
// (a descriptor that only names it) and each file is looked at relative to
// it, so that a listing of many files does not walk the folder's whole path
// once per file.

#include <memory>
#include <string_view>

#include "platform/env.h"

namespace vandrel::platform {

/// Whether `name` stands for one entry of a folder itself (not a path, not
/// `.` or `..`).
bool is_entry_name(std::string_view name);

/// Lengths as `env.file_length(folder + name)` gives them. A name that is
/// not a regular file of the folder as spelled (another case, a path, a
/// missing file, a folder of that spelling beside a file of another) is
/// handed to `env.file_length`, which finds it or raises.
std::unique_ptr<FolderLengths> open_folder_lengths(Env& env, std::string_view folder);

}  // namespace vandrel::platform
