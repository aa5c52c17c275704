#pragma once
// Finds a search phrase in a stretch of text with the letters a-z and A-Z
// taken as the same and every other byte (those above 127 included) compared
// as it is. The index search runs it over whole buffers of an index file, so
// it is built for speed: it looks for two rare bytes of the phrase at once
// with vector compares and checks the whole phrase only where both stand.

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel::services {

/// Which search loop a matcher runs. `Fastest` picks the widest vector unit
/// of the machine (AVX2 or SSE2 on x86, NEON on ARM; eight bytes in a plain
/// word where the build knows none); the others exist so that tests can check
/// every loop.
enum class MatcherEngine { Fastest, Sse2, Neon, Words, Plain };

/// Whether this build on this machine has the loop `engine`; a matcher asked
/// for one it lacks runs the plain loop.
bool engine_available(MatcherEngine engine);

class PhraseMatcher {
 public:
  /// Prepares the search for `phrase`, which must not be empty.
  explicit PhraseMatcher(std::string_view phrase, MatcherEngine engine = MatcherEngine::Fastest);

  /// The position of the first occurrence of the phrase in `text` that
  /// starts at or after `from`, or `npos`.
  size_t find(const char* text, size_t size, size_t from) const;
  size_t find(std::string_view text, size_t from = 0) const {
    return find(text.data(), text.size(), from);
  }

  /// Whether the phrase stands in `text` at `at` (the caller makes sure
  /// that `at` + the phrase's length is within the text).
  bool matches_at(const char* text, size_t at) const;

  size_t length() const { return want_.size(); }

  static constexpr size_t npos = std::string_view::npos;

 private:
  using Finder = size_t (*)(const PhraseMatcher&, const char*, size_t, size_t);
  friend struct PhraseFinders;

  // A byte b stands for phrase byte j when (b | fold_[j]) == want_[j]:
  // fold_ is 0x20 for letters (so both cases meet in the lower one) and 0
  // for everything else.
  std::string want_;
  std::string fold_;
  // The two positions of the phrase searched for first, chosen for their
  // rare bytes; equal when the phrase has one byte.
  size_t anchor1_ = 0;
  size_t anchor2_ = 0;
  Finder finder_;
};

/// The position in `phrase` whose byte is expected to be rarest in index
/// text, and the next rarest other position (the same for one byte).
void choose_anchors(std::string_view phrase, size_t& first, size_t& second);

}  // namespace vandrel::services
