/*
 * Tests what follows a line's leading blanks.
 */
#include "reply/message_lines.h"

#include "base/text.h"

namespace vandrel {

bool is_blank_line(std::string_view line) {
  std::string_view rest = text::trim_leading_blanks(line);
  // The cast keeps bytes from 128 up from counting as control characters where char is signed.
  return rest.empty() || static_cast<unsigned char>(rest.front()) < 32;
}

bool begins_with_end(std::string_view line) {
  std::string_view rest = text::trim_leading_blanks(line);
  return rest.size() >= 3 && rest[0] == '/' && text::upper(rest[1]) == 'E' &&
         text::upper(rest[2]) == 'X';
}

}  // namespace vandrel
