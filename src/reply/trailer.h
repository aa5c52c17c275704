#pragma once
// The sysop's trailer files in the home folder: VANDREL.TRL (a fixed text),
// ROTATE.TRL (one line of a list per reply, in turn), LIST.TRL and WHAT.TRL
// (closing catalogue and information replies, and searches and listings).

#include <string>
#include <string_view>

#include "platform/env.h"
#include "base/line_writer.h"

namespace vandrel {

class Reply;
struct Run;

/// Builds the trailer text of a reply into `run.values.trailer_text`: the
/// rotating line, the text of VANDREL.TRL and the signature line.
void build_trailer_text(Run& run);

/// Takes the next line of ROTATE.TRL (the file at `path`) and advances its
/// counter in place. Returns false, with the counter untouched, when any
/// step fails; `line` then holds nothing.
bool take_rotating_line(platform::Env& env, std::string_view path, std::string& line);

/// Writes the trailer block that ends the last part of a reply: the trailer
/// file chosen by the reply's selector, the trailer text and "/EX".
void write_trailer_block(Reply& reply, LineWriter& out);

}  // namespace vandrel
