#include "platform/whole_file.h"

#include <algorithm>

namespace vandrel::platform {

std::optional<std::string> read_whole(InputFile& file, size_t limit) {
  if (const std::string* held = file.held_bytes()) {
    if (held->size() > limit) return std::nullopt;
    return *held;
  }
  // Room for the length the file had at its open and one byte more, so that
  // a file that did not grow is read without the buffer growing.
  size_t expected = static_cast<size_t>(std::min<uint64_t>(file.length(), limit));
  std::string bytes(expected < limit ? expected + 1 : expected, '\0');
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled >= limit) {
        char more;
        if (file.read(&more, 1) != 0) return std::nullopt;
        break;
      }
      bytes.resize(std::min(limit, std::max<size_t>(2 * filled, 256)));
    }
    size_t got = file.read(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace vandrel::platform
