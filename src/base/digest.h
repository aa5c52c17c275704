#pragma once
// A 64-bit digest of bytes, for telling whether a file still holds the bytes
// the run journal saw there: FNV-1a taken over the bytes eight at a time (as
// little-endian 64-bit words), the last one to seven bytes one at a time.
// Bytes may be taken in in pieces of any size: the digest is that of all of
// them in order. Not a cryptographic hash: it guards against another export
// or a changed file, not against an adversary.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vandrel {

class Digest {
 public:
  static constexpr uint64_t kStart = 0xcbf29ce484222325ull;

  /// Takes in `bytes` after those taken in so far.
  void add(std::string_view bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    if (pending_ > 0) {  // fill the word begun by the piece before
      size_t take = n < 8 - pending_ ? n : 8 - pending_;
      std::memcpy(word_ + pending_, p, take);
      pending_ += take;
      p += take;
      n -= take;
      if (pending_ < 8) return;
      mix(word_);
      pending_ = 0;
    }
    // Four words a step: the mixing is one chain, so only the loop's own
    // count and jump are saved, but they are half its instructions.
    for (; n >= 32; p += 32, n -= 32) {
      mix(p);
      mix(p + 8);
      mix(p + 16);
      mix(p + 24);
    }
    for (; n >= 8; p += 8, n -= 8) mix(p);
    std::memcpy(word_, p, n);
    pending_ = n;
  }

  /// The digest of everything taken in.
  uint64_t value() const {
    uint64_t h = h_;
    for (size_t i = 0; i < pending_; ++i) {
      h ^= static_cast<unsigned char>(word_[i]);
      h *= kPrime;
    }
    return h;
  }

 private:
  static constexpr uint64_t kPrime = 0x100000001b3ull;

  void mix(const char* eight) {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, eight, 8);  // one load; the loop below is not made one by the compiler
    } else {
      for (int i = 7; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(eight[i]);
    }
    h_ = (h_ ^ w) * kPrime;
  }

  uint64_t h_ = kStart;
  char word_[8] = {};
  size_t pending_ = 0;
};

/// The digest of `bytes` alone.
inline uint64_t digest_of(std::string_view bytes) {
  Digest d;
  d.add(bytes);
  return d.value();
}

}  // namespace vandrel
