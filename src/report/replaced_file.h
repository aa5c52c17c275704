#pragma once
// A report file written whole beside its place and then renamed into it:
// a web server or a reader of the file finds the old report or the new one,
// never a part (a full disk leaves the old one standing).

#include <string_view>

#include "platform/env.h"

namespace vandrel::report {

/// Writes `content` as the file `path`. Raises what the writing raises,
/// with `path` unchanged and nothing left beside it.
void write_replacing(platform::Env& env, std::string_view path, std::string_view content);

/// The name the file is written under first: hidden, in the same folder.
std::string beside_name(std::string_view path);

}  // namespace vandrel::report
