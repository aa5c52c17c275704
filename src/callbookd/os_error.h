#pragma once
// Failures of the operating system in callbookd, turned into numbered errors
// in one place, as the program's platform layer does it.

#include <string_view>

namespace vandrel::callbook {

/// Raises the numbered error for `errno_value`, naming `what`.
[[noreturn]] void raise_os_error(int errno_value, std::string_view what);

}  // namespace vandrel::callbook
