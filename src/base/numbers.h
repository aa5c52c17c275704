#pragma once
// Numbers as the settings files and the replies hold them. Settings, sizes
// and counters are single-precision numbers; numbers read from text follow
// one rule everywhere, and numbers written into text get one leading blank
// when they are not negative.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::numbers {

/// Single precision, as every setting, size and counter of the program is.
using Number = float;

/// Reads a number from the start of `text`: leading blanks are skipped, then
/// an optional sign, digits, one decimal point and an exponent (E or D) are
/// taken; reading stops at the first character that cannot continue the
/// number. Text that does not begin with a number gives 0. A value beyond the
/// range of a single-precision number raises error 6 (overflow).
Number parse_number(std::string_view text);

/// `parse_number` for a reader that passes over a number it cannot read:
/// nothing where that raises.
std::optional<Number> try_parse_number(std::string_view text);

/// Where the number that `parse_number` reads from `text` ends (the count
/// of characters it takes, leading blanks included); 0 when no number
/// stands there.
size_t number_end(std::string_view text);

/// `value` taken to the nearest whole number, halves to the even one.
/// Raises error 6 when the result does not fit 64 bits.
int64_t round_half_even(double value);

/// The text of a number without a leading blank: whole numbers of up to
/// seven digits as plain digits, others with a decimal point or an exponent
/// (seven significant digits at most).
std::string format_trimmed(Number value);

/// The text of a number with one leading blank when it is not negative:
/// 3000 gives " 3000", -2 gives "-2".
std::string format(Number value);

/// A whole number with one leading blank when it is not negative.
std::string format_whole(int64_t value);

}  // namespace vandrel::numbers
