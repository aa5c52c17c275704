#pragma once
// Byte tests eight bytes at a time in a plain 64-bit word, for machines
// whose vector unit the search does not use (32-bit ARM without NEON, any
// other processor). Bit 7 of byte i of a mask stands for byte i of the text,
// whatever the machine's byte order.

#include <cstdint>
#include <cstring>

namespace vandrel::services::byte_words {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

/// The byte `b` in each of the eight bytes of a word.
constexpr uint64_t repeated(unsigned char b) { return kOnes * b; }

/// The eight bytes at `p` (any alignment), the first in the lowest byte.
inline uint64_t load(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

/// Bit 7 set in exactly the bytes of `x` that are 0 (no carry crosses from
/// one byte into the next, so no byte is marked by its neighbour).
constexpr uint64_t zero_bytes(uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }

/// The number of the first and of the last byte marked in a mask that is not 0.
inline unsigned first_marked(uint64_t mask) { return static_cast<unsigned>(__builtin_ctzll(mask)) / 8; }
inline unsigned last_marked(uint64_t mask) { return (63 - static_cast<unsigned>(__builtin_clzll(mask))) / 8; }

}  // namespace vandrel::services::byte_words
