#include "callbookd/name_cut.h"

#include "base/text.h"

namespace vandrel::callbook {
namespace {

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that
// starts none.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool continues(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Whether a character may end before byte `at` of `name`.
bool character_ends_at(std::string_view name, size_t at, bool utf8) {
  return !utf8 || at >= name.size() || !continues(static_cast<unsigned char>(name[at]));
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = sequence_length(lead);
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if (!continues(static_cast<unsigned char>(text[i + k]))) return false;
    }
    if (length > 2) {
      auto second = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xE0 && second < 0xA0) return false;   // overlong
      if (lead == 0xED && second >= 0xA0) return false;  // a surrogate
      if (lead == 0xF0 && second < 0x90) return false;   // overlong
      if (lead == 0xF4 && second >= 0x90) return false;  // beyond U+10FFFF
    }
    i += length;
  }
  return true;
}

std::string cut_name(std::string_view name, size_t limit) {
  if (name.size() <= limit) return std::string(text::trim_trailing_blanks(name));
  bool utf8 = is_valid_utf8(name);
  size_t word_end = 0;    // the last blank outside quotes within the limit
  size_t hyphen_end = 0;  // the last hyphen of the first word within the limit
  size_t character_end = 0;
  bool quoted = false;
  bool first_word = true;
  for (size_t at = 0; at <= limit; ++at) {
    if (character_ends_at(name, at, utf8)) character_end = at;
    char c = name[at];
    if (c == ' ' && !quoted && at > 0) {
      word_end = at;
      first_word = false;
    } else if (c == '-' && !quoted && first_word && at > 0) {
      hyphen_end = at;
    } else if (c == '"') {
      quoted = !quoted;
    }
  }
  size_t end = word_end > 0 ? word_end : hyphen_end > 0 ? hyphen_end : character_end;
  return std::string(text::trim_trailing_blanks(name.substr(0, end)));
}

}  // namespace vandrel::callbook
