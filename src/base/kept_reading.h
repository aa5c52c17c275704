#pragma once
// What a reader made of a file's bytes, kept while the bytes stay the same.
// The settings and trailer files are read for every message and seldom
// change: each read still takes the file's bytes as they are now, and only
// when they differ from those of the read before is anything made of them
// anew. Comparing the bytes costs a fraction of reading them again.

#include <string>
#include <string_view>
#include <utility>

namespace vandrel {

template <typename T>
class KeptReading {
 public:
  /// What `make()` makes of `bytes`: made now, unless `bytes` are those of
  /// the last call, whose result is handed back. Valid until the next call.
  template <typename Make>
  const T& of(std::string_view bytes, Make&& make) {
    if (valid_ && bytes == bytes_) return value_;
    valid_ = false;  // stays so when `make` raises
    value_ = std::forward<Make>(make)();
    bytes_.assign(bytes);
    valid_ = true;
    return value_;
  }

 private:
  bool valid_ = false;
  std::string bytes_;
  T value_{};
};

}  // namespace vandrel
