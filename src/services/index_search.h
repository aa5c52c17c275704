#pragma once
// The search of every database's INDEX file for a phrase.

#include <string_view>

#include "reply/reply.h"
#include "services/outcome.h"

namespace vandrel {

/// Searches the INDEX file of every area in table order for `argument` (the
/// whole search phrase, upper case) and writes the search reply to
/// `subject`. `area_word` is the first search word; with `argument` it makes
/// the subject tail of follow-on parts.
Outcome SearchIndexes(Reply& reply, std::string_view subject, std::string_view area_word,
                      std::string_view argument);

}  // namespace vandrel
