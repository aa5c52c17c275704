#pragma once
// A 64-bit digest of bytes (FNV-1a), for telling whether a file still holds
// the bytes the run journal saw there. Not a cryptographic hash: it guards
// against another export or a changed file, not against an adversary.

#include <cstdint>
#include <string_view>

namespace vandrel {

class Digest {
 public:
  static constexpr uint64_t kStart = 0xcbf29ce484222325ull;

  Digest() = default;
  explicit Digest(uint64_t value) : value_(value) {}

  /// Takes in `bytes` after those taken in so far.
  void add(std::string_view bytes) {
    uint64_t h = value_;
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 0x100000001b3ull;
    }
    value_ = h;
  }

  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = kStart;
};

/// The digest of `bytes` alone.
inline uint64_t digest_of(std::string_view bytes) {
  Digest d;
  d.add(bytes);
  return d.value();
}

}  // namespace vandrel
