/*
 * Derives both file names from the first slash in the tail: "/AREQ2" gives REQ2.IN and REQ2.OUT.
 */
#include "run/command_line.h"

#include "base/text.h"

namespace vandrel {

FileNames file_names_from_tail(std::string_view tail) {
  std::string upper = text::to_upper(text::trim_leading_blanks(tail));
  size_t slash = upper.find('/');
  if (slash == std::string::npos) return {"REQDIR.IN", "REQDIR.OUT"};
  // When the slash ends the tail, substr would throw, so the name stays empty.
  std::string name = slash + 2 <= upper.size() ? upper.substr(slash + 2) : std::string();
  return {name + ".IN", name + ".OUT"};
}

}  // namespace vandrel
