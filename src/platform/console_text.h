#pragma once
// Text bound for the console, made harmless: a request's subject, call sign
// or address must not be able to move the cursor or change the terminal.

#include <string>
#include <string_view>

namespace vandrel::platform {

/// Whether `c` is a control character (codes 0 to 31 and 127).
inline bool is_control_char(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

/// `text` with every control character replaced by `.`.
std::string console_safe(std::string_view text);

/// Appends `console_safe(text)` to `out`, in its own room.
void append_console_safe(std::string& out, std::string_view text);

}  // namespace vandrel::platform
