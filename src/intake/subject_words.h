#pragma once
// The first five words of a subject. Only the blank separates words; a run
// of blanks counts as one and leading blanks are dropped.

#include <array>
#include <string>
#include <string_view>

namespace vandrel {

std::array<std::string, 5> SplitSubject(std::string_view subject);

/// Subject words 2 to 5 joined by one blank, without leading and trailing
/// blanks: the phrase of a FIND or INDEX request.
std::string search_text(const std::array<std::string, 5>& words);

}  // namespace vandrel
