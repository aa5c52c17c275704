#pragma once
// The sysop's trailer files in the home folder: VANDREL.TRL (a fixed text),
// ROTATE.TRL (one line of a list per reply, in turn), LIST.TRL and WHAT.TRL
// (closing catalogue and information replies, and searches and listings).

#include <string>
#include <string_view>

#include "base/line_reader.h"
#include "platform/env.h"

namespace vandrel {

struct Run;

/// The trailer text of a reply: the rotating line, the text of VANDREL.TRL
/// and the signature line. Made in room kept from reply to reply on this
/// thread: valid until the next call.
std::string_view build_trailer_text(Run& run);

/// Takes the next line of ROTATE.TRL (the file at `path`) and advances its
/// counter in place. Returns false, with the counter untouched, when any
/// step fails; `line` then holds nothing.
bool take_rotating_line(platform::Env& env, std::string_view path, std::string& line);

/// The lines of the trailer file `name` (LIST.TRL, WHAT.TRL) in the home
/// folder; a missing one is created empty first.
LineReader read_trailer_file(Run& run, std::string_view name);

}  // namespace vandrel
