#pragma once
// The one place where a failed Windows API call becomes a numbered error,
// with the same numbers the Linux build gives for the same condition.

#include <string_view>

#include "platform/error.h"
#include "platform/win32/windows_api.h"

namespace vandrel::platform {

/// The error number of the Windows error `code`.
int win_error_number(DWORD code);

/// The numbered error for `code` (a GetLastError value) of a call on `path`,
/// which the error names. Access to a folder where a file was expected is
/// 75, as on Linux, not the 70 of a denied access; a missing file is 53 only
/// when its folder exists, else 76.
Error win_error(DWORD code, std::string_view path);

/// `win_error` for the last error of the calling thread.
Error last_win_error(std::string_view path);

}  // namespace vandrel::platform
