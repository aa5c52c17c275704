#pragma once
// The lines that shape a message in the BBS's import form, as a reader of
// such a file tells them: the line that ends a message and a blank line.
// Both the request reader and the mend of a torn reply file go by them.

#include <string_view>

namespace vandrel {

/// Whether a line counts as blank: empty, or its first character after the
/// leading blanks is a control character.
bool is_blank_line(std::string_view line);

/// Whether a line begins with "/EX" in any case after its leading blanks.
bool begins_with_end(std::string_view line);

}  // namespace vandrel
