#pragma once
// Byte-text helpers. Text is 8-bit bytes with no character set; upper- and
// lower-casing change only the letters a-z and A-Z, whatever the locale.

#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace vandrel::text {

// Upper-casing is the rule DOS names are upper-cased by; it is written once,
// on the floor below, where the directory search needs it.
inline char upper(char c) { return platform::dos_upper(c); }
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

/// `s` with a-z turned to A-Z.
std::string to_upper(std::string_view s);
/// `s` with A-Z turned to a-z.
std::string to_lower(std::string_view s);
/// Upper-cases `s` in place.
void upper_in_place(std::string& s);

/// Equal when compared with a-z and A-Z taken as the same.
bool equal_ignoring_case(std::string_view a, std::string_view b);

/// `s` without its leading blanks (code 32 only).
std::string_view trim_leading_blanks(std::string_view s);
/// `s` without its trailing blanks (code 32 only).
std::string_view trim_trailing_blanks(std::string_view s);
/// `s` without leading and trailing blanks.
std::string_view trim_blanks(std::string_view s);

/// `s` cut or filled with blanks to exactly `width` characters.
std::string fit(std::string_view s, size_t width);

/// Whether `s` holds `part` anywhere; an empty `part` is held by any text.
inline bool holds(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

}  // namespace vandrel::text
