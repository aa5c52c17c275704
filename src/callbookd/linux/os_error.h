#pragma once
// Failures of the operating system in callbookd's Unix serving, turned into
// numbered errors by the table vandrel's platform folder uses.

#include <string_view>

namespace vandrel::callbook {

/// Raises the numbered error for `errno_value`, naming `what` and the
/// system's own words for it.
[[noreturn]] void raise_os_error(int errno_value, std::string_view what);

}  // namespace vandrel::callbook
