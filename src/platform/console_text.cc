/*
 * Masks control bytes one for one in a copy, keeping its length and bytes above 127.
 */
#include "platform/console_text.h"

namespace vandrel::platform {

std::string console_safe(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    if (is_control_char(c)) c = '.';
  }
  return safe;
}

}  // namespace vandrel::platform
