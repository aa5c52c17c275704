/*
 * Checks and tidies call signs and names: an unfit call sign is refused, while a name is always
 * repaired.
 */
#include "callbookd/call_sign.h"

#include "base/text.h"

namespace vandrel::callbook {

std::optional<std::string> normal_call(std::string_view call) {
  std::string_view trimmed = text::trim_blanks(call);
  if (trimmed.empty() || trimmed.size() > kMaxCallSize) return std::nullopt;
  for (char c : trimmed) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte >= 127) return std::nullopt;
  }
  return text::to_upper(trimmed);
}

std::string normal_name(std::string_view name) {
  std::string cleaned(name);
  for (char& c : cleaned) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and be blanked
    // too.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return std::string(text::trim_blanks(cleaned));
}

}  // namespace vandrel::callbook
