// The number reading rule over any text: it gives a finite single-precision
// number or raises overflow (6), never anything else; text that does not
// begin (after blanks) with a sign, a digit or a point gives 0; what it
// reads does not change when the text goes on after the number; and a
// number written back as text reads back close to itself.

#include <cmath>

#include "fuzz/fuzz_check.h"
#include "platform/error.h"
#include "base/numbers.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::bytes(data, size);
  numbers::Number value;
  try {
    value = numbers::parse_number(text);
  } catch (const Error& e) {
    fuzz::check(e.number() == kOverflow, "an error other than 6");
    return 0;
  }
  fuzz::check(std::isfinite(value), "a number that is not finite");
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos || std::string_view("+-.0123456789").find(text[first]) ==
                                             std::string_view::npos) {
    fuzz::check(value == 0, "no number, yet not 0");
  }
  // A character that cannot continue a number ends it.
  std::string longer(text);
  longer += "x1";
  fuzz::check(numbers::parse_number(longer) == value, "text after the number changed it");

  std::string written = numbers::format(value);
  numbers::Number back = numbers::parse_number(written);
  fuzz::check(std::fabs(back - value) <= std::fabs(value) * 1e-6f, "written and read back differ");
  fuzz::check(value < 0 ? written.front() == '-' : written.front() == ' ', "the leading blank rule");
  try {
    int64_t whole = numbers::round_half_even(value);
    fuzz::check(std::fabs(static_cast<double>(whole) - value) <= 0.5, "rounded too far");
  } catch (const Error& e) {
    fuzz::check(e.number() == kOverflow && std::fabs(value) >= 9.2e18f, "rounding raised early");
  }
  return 0;
}
