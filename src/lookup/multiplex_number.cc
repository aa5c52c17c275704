#include "lookup/multiplex_number.h"

#include <cstdint>

#include "base/numbers.h"
#include "base/text.h"

namespace vandrel::lookup {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char u = text::upper(c);
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// The digits after `&H`, up to the first character that is no hex digit.
// Reading stops growing once the value is beyond any multiplex number, so
// that a long run of digits cannot overflow.
double read_hex(std::string_view digits) {
  double value = 0;
  for (char c : digits) {
    int digit = hex_digit(c);
    if (digit < 0) break;
    if (value <= 0xFFFF) value = value * 16 + digit;
  }
  return value;
}

// The value of SAMAPI; nothing when it is too large to be read at all.
double read_value(std::string_view samapi) {
  std::string_view rest = text::trim_leading_blanks(samapi);
  if (rest.size() >= 2 && rest[0] == '&' && text::upper(rest[1]) == 'H') {
    return read_hex(rest.substr(2));
  }
  // Beyond single precision is certainly no multiplex number.
  return numbers::try_parse_number(samapi).value_or(0);
}

}  // namespace

unsigned multiplex_number(std::string_view samapi) {
  double value = read_value(samapi);
  if (!(value > 0) || value > 1000) return kDefaultMultiplexNumber;
  int64_t whole = numbers::round_half_even(value);
  if (whole < 1 || whole > 255) return kDefaultMultiplexNumber;
  return static_cast<unsigned>(whole);
}

}  // namespace vandrel::lookup
