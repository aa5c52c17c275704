#pragma once
// The listing of one area's files, optionally filtered by a pattern or of
// its upload folder, in four columns; with the index substitution for
// listings that grow too long.

#include <string>
#include <string_view>

#include "reply/reply.h"
#include "services/outcome.h"

namespace vandrel {

/// Writes the listing reply to `subject` for `entry`, whose folder is
/// `area_path`. `argument` is the pattern from the subject.
Outcome ListArea(Reply& reply, std::string_view subject, const DirectoryEntry& entry,
                 const std::string& area_path, std::string_view area_word, std::string_view argument);

}  // namespace vandrel
