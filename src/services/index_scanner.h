#pragma once
// Streams an index file through one large buffer and hands out the lines
// that hold the search phrase, without copying or upper-casing lines: the
// phrase is looked for over the whole buffer, and only around a place where
// it stands are the bounds of its line found. A line ends at carriage return
// and line feed, at a lone carriage return or at a lone line feed; the last
// line of a file needs no line end. Empty lines never match, so line ends
// are simply the bytes between lines here.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "base/function_ref.h"
#include "platform/env.h"
#include "services/phrase_matcher.h"

namespace vandrel::services {

class IndexScanner {
 public:
  /// Called with each matching line (the view lasts for the call); returns
  /// false to stop the scan.
  using LineSink = FunctionRef<bool(std::string_view line)>;

  /// Prepares the search for `phrase`; an empty phrase matches every line
  /// that is not empty. `buffer_size` is the size of the read buffer, which
  /// grows only for a line longer than it.
  explicit IndexScanner(std::string_view phrase, size_t buffer_size = kDefaultBufferSize,
                        MatcherEngine engine = MatcherEngine::Fastest);

  /// Reads `file` to its end, handing every matching line to `sink` in file
  /// order. Returns false when the sink stopped the scan. Read errors pass
  /// through as raised by the file.
  bool scan(platform::InputFile& file, LineSink sink);

  static constexpr size_t kDefaultBufferSize = 1 << 18;

 private:
  // Hands out the matching lines of `size` bytes that end with a line end
  // or with the file.
  bool scan_lines(const char* data, size_t size, LineSink sink) const;
  bool scan_every_line(const char* data, size_t size, LineSink sink) const;

  std::optional<PhraseMatcher> matcher_;  // none for the empty phrase
  // A phrase holding a line end can stand in no line.
  bool matches_nothing_ = false;
  std::unique_ptr<char[]> buffer_;  // made at the first read
  size_t capacity_;
};

}  // namespace vandrel::services
