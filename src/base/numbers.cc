#include "base/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "platform/error.h"

namespace vandrel::numbers {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies the longest prefix of `text` that forms a number into `out`, in the
// form strtod reads; returns where the number ends in `text`, or 0 when it
// holds no digit.
size_t take_number(std::string_view text, std::string& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  bool digits = false;
  while (i < text.size() && is_digit(text[i])) { out += text[i++]; digits = true; }
  if (i < text.size() && text[i] == '.') {
    out += text[i++];
    while (i < text.size() && is_digit(text[i])) { out += text[i++]; digits = true; }
  }
  if (!digits) return 0;
  // An exponent counts only with a digit behind it: "12D+3" is copied as "12E+3" and ends at 5,
  // while "12E+" is copied as "12" and ends at 2.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "E";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    size_t first_digit = j;
    while (j < text.size() && is_digit(text[j])) exponent += text[j++];
    if (j > first_digit) {
      out += exponent;
      i = j;
    }
  }
  return i;
}

// The value of `number` when it is a whole number of up to 15 digits and
// an optional sign (the settings' part sizes, the rotation counter): a
// double holds it exactly, as strtod would give it, without strtod's cost.
std::optional<double> plain_whole(std::string_view number) {
  bool negative = !number.empty() && number.front() == '-';
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) number.remove_prefix(1);
  if (number.empty() || number.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : number) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  double whole = static_cast<double>(value);
  return negative ? -whole : whole;
}

// The number at the start of `text`, whose text is left in `number`;
// nothing when it is beyond single precision.
std::optional<Number> read_number(std::string_view text, std::string& number) {
  if (take_number(text, number) == 0) return 0;
  if (std::optional<double> whole = plain_whole(number)) return static_cast<Number>(*whole);
  double value = std::strtod(number.c_str(), nullptr);
  if (!(std::fabs(value) <= FLT_MAX)) return std::nullopt;
  return static_cast<Number>(value);
}

}  // namespace

size_t number_end(std::string_view text) {
  std::string number;
  return take_number(text, number);
}

Number parse_number(std::string_view text) {
  std::string number;
  std::optional<Number> value = read_number(text, number);
  if (!value) throw Error(kOverflow, number);
  return *value;
}

std::optional<Number> try_parse_number(std::string_view text) {
  std::string number;
  return read_number(text, number);
}

int64_t round_half_even(double value) {
  if (!(std::fabs(value) < 9.2e18)) throw Error(kOverflow);
  double whole = std::floor(value);
  double rest = value - whole;
  // The rest is never negative, because floor rounds down: 2.5 stays at 2, 3.5 goes to 4, and -2.5
  // has the odd whole -3, so it goes to -2.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int64_t>(whole);
}

std::string format_trimmed(Number value) {
  // 9999999 still prints as plain digits; 10000000 falls through and prints as 1E+07.
  if (value == std::trunc(value) && std::fabs(value) < 1e7f) {
    return std::to_string(static_cast<int64_t>(value));
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
  return buffer;
}

std::string format(Number value) {
  std::string digits = format_trimmed(value);
  return value < 0 ? digits : " " + digits;
}

std::string format_whole(int64_t value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

}  // namespace vandrel::numbers
