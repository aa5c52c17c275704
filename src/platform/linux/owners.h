#pragma once
// Who owns the files of an installation and who runs the program: the
// configuration check names the files the user cannot write and the command
// that hands them over, and a run started as root in a folder of another
// user refuses to leave files there that the owner could not write.

#include <string>
#include <string_view>

#include "platform/env.h"

namespace vandrel::platform {

/// Whether the existing file `path` (a program path) may be used so with
/// the effective user and groups; true when it is missing.
bool host_file_allows(std::string_view path, FileAccess access);

/// The login name of the owner of `path` (links followed; the empty path
/// is the current folder), its number when no name is known; empty when
/// the path is missing or cannot be reached.
std::string host_owner_name(std::string_view path);

/// The login name of the effective user, its number when none is known.
std::string host_user_name();

/// Whether the effective user is root.
bool host_runs_as_root();

}  // namespace vandrel::platform
