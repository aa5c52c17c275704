#pragma once
// The part of a stored name that fits the answer's name field. A name is
// text: it is cut where a character ends (UTF-8 when the whole name is valid
// UTF-8, one byte a character otherwise), and where it can be, where a word
// ends, so that a greeting never ends in half a character, half a word or a
// quoted nickname without its closing quote.

#include <string>
#include <string_view>

namespace vandrel::callbook {

/// Whether `text` is valid UTF-8 (no overlong forms, no surrogates, nothing
/// beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

/// The longest start of `name` of at most `limit` bytes that ends, in this
/// order of preference: with the name, before a blank outside double quotes,
/// before a hyphen of the first word, at a character boundary. Blanks at its
/// end are dropped.
std::string cut_name(std::string_view name, size_t limit);

}  // namespace vandrel::callbook
