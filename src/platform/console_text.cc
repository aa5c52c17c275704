#include "platform/console_text.h"

namespace vandrel::platform {

std::string console_safe(std::string_view text) {
  std::string safe;
  append_console_safe(safe, text);
  return safe;
}

void append_console_safe(std::string& out, std::string_view text) {
  size_t start = out.size();
  out.append(text);
  for (size_t i = start; i < out.size(); ++i) {
    if (is_control_char(out[i])) out[i] = '.';
  }
}

}  // namespace vandrel::platform
