/*
 * Changes case, compares, trims and pads byte text. The trimming functions return views into the
 * caller's text, so their results must not outlive it, while the functions that return a string
 * hand out a copy of their own.
 */
#include "base/text.h"

namespace vandrel::text {

std::string to_upper(std::string_view s) { return platform::dos_upper(s); }

std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

void upper_in_place(std::string& s) {
  for (char& c : s) c = upper(c);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::string_view trim_leading_blanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string_view trim_trailing_blanks(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view trim_blanks(std::string_view s) {
  return trim_trailing_blanks(trim_leading_blanks(s));
}

std::string fit(std::string_view s, size_t width) {
  // substr stops at the end of a shorter text, so "AB" at width 4 becomes "AB" and two blanks.
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace vandrel::text
