#pragma once
// The request and reply file names from the command tail.

#include <string>
#include <string_view>

namespace vandrel {

struct FileNames {
  std::string request_file;
  std::string reply_file;
};

/// The names for a command tail: without a slash REQDIR.IN and REQDIR.OUT;
/// otherwise the slash and the one character after it are skipped and the
/// rest of the upper-cased tail (trailing blanks included) is the name, with
/// ".IN" and ".OUT" appended.
FileNames file_names_from_tail(std::string_view tail);

}  // namespace vandrel
