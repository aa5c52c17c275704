#pragma once
// The lines of a stream ended by line feeds, read in large blocks and
// handed out in place. A carriage return before the line feed stays in the
// line, and a lone one is no line end: the ULS files end their lines so, and
// a name may hold anything else.

#include <istream>
#include <string_view>
#include <vector>

namespace vandrel::callbook {

class LfLines {
 public:
  explicit LfLines(std::istream& in);

  /// The next line without its line feed, in `line` (valid until the next
  /// call); `ended` tells whether a line feed ended it rather than the end
  /// of the input. False at the end of the input.
  bool next(std::string_view& line, bool& ended);

 private:
  std::istream& in_;
  std::vector<char> buffer_;  // grows for a line longer than it
  size_t begin_ = 0;          // the first byte not handed out
  size_t end_ = 0;            // one past the last byte read
  bool done_ = false;         // the input has ended
};

}  // namespace vandrel::callbook
