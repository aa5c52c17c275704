#pragma once
// The one place where a failed system call becomes a numbered error, for
// vandrel's platform folder and for callbookd alike.

#include <string_view>

#include "platform/error.h"

namespace vandrel::platform {

/// The numbered error for `err` (an errno value) of a call on `host_path`,
/// which the error names. A missing entry is 53 (file not found) when the
/// folder it should be in exists, else 76 (path not found).
Error errno_error(int err, std::string_view host_path);

/// The number alone that `errno_error` gives the error.
int errno_error_number(int err, std::string_view host_path);

}  // namespace vandrel::platform
