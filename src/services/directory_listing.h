#pragma once
// The listing of one area's files, optionally filtered by a pattern or of
// its upload folder, in four columns; with the index substitution for
// listings that grow too long.

#include <string>
#include <string_view>

#include "reply/reply.h"

namespace vandrel {

/// Writes the listing reply for `entry`, whose folder is `area_path`.
/// `argument` is the pattern from the subject; returns the pattern as
/// rewritten, the one actually used.
std::string ListArea(Reply& reply, const DirectoryEntry& entry, const std::string& area_path,
                     std::string_view area_word, std::string_view argument);

}  // namespace vandrel
