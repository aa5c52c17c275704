#pragma once
// A listing of 199 or more files is too long to send: the area's ready-made
// INDEX file goes out in its place when the listed folder has one.

#include <string>
#include <string_view>

#include "reply/reply.h"

namespace vandrel {

/// Sends `search_folder` + "INDEX" in place of the listing and returns true;
/// or, without such a file, writes the too-big notice and returns false, so
/// that the listing follows.
bool SubstituteIndex(Reply& reply, const std::string& search_folder, std::string_view subject_tail);

}  // namespace vandrel
