#pragma once
// The multiplex number under which the callsign database program answers,
// as the environment variable SAMAPI announces it.

#include <string_view>

namespace vandrel::lookup {

/// The number used when SAMAPI does not name a usable one (99h).
inline constexpr unsigned kDefaultMultiplexNumber = 153;

/// The multiplex number that the text of SAMAPI gives. The text is read as a
/// number by the program's rule (leading blanks, sign, digits, decimal point,
/// exponent; 0 when no number stands there) or, after an `&H` prefix, as
/// hexadecimal digits. A value greater than 0 is taken to the nearest whole
/// number, halves to the even one.
///
/// A multiplex number is one byte, so a result outside 1 to 255 cannot be
/// used. Such a value (0.3 rounds to 0; 300; a number too large to read) is
/// taken like a missing SAMAPI: the result is `kDefaultMultiplexNumber`,
/// just as for 0, negative numbers and text that is no number.
unsigned multiplex_number(std::string_view samapi);

}  // namespace vandrel::lookup
