/*
 * Finds line ends by testing a block of bytes at once and turning the result into a bit mask,
 * whose lowest or highest set bit gives the nearest end. The backward search walks down from its
 * starting place and the forward one walks up; both finish the bytes too few for a block one at a
 * time. The build picks SSE2, NEON or the plain-word loops.
 */
#include "services/line_bounds.h"

#include "services/byte_words.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define VANDREL_SSE2 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define VANDREL_NEON 1
#endif

namespace vandrel::services {
namespace {

inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

#if defined(VANDREL_SSE2)
constexpr size_t kStep = 16;
// Bit i is set where byte i of the 16 at `p` is a line end.
inline unsigned line_end_bits(const char* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}
inline size_t first_end(unsigned bits) { return static_cast<size_t>(__builtin_ctz(bits)); }
// Bits 3 and 9 set give 31 - 22 = 9, the later line end. The mask must not be zero, since counting
// the zeros of 0 is undefined.
inline size_t last_end(unsigned bits) { return static_cast<size_t>(31 - __builtin_clz(bits)); }
#elif defined(VANDREL_NEON)
constexpr size_t kStep = 16;
// NEON has no byte mask: narrowing the compare's 16-bit halves by 4 bits
// leaves 4 bits per byte, bits 4i to 4i+3 for byte i of the 16 at `p`.
inline uint64_t line_end_bits(const char* p) {
  const uint8x16_t block = vld1q_u8(reinterpret_cast<const uint8_t*>(p));
  const uint8x16_t ends = vorrq_u8(vceqq_u8(block, vdupq_n_u8('\n')), vceqq_u8(block, vdupq_n_u8('\r')));
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(ends), 4)), 0);
}
inline size_t first_end(uint64_t bits) { return static_cast<size_t>(__builtin_ctzll(bits)) / 4; }
// A line end at byte 5 sets bits 20 to 23; the top one, 23, divided by 4 gives 5 again, as does
// the lowest, 20.
inline size_t last_end(uint64_t bits) { return static_cast<size_t>(63 - __builtin_clzll(bits)) / 4; }
#endif

// XOR turns each byte equal to the sought character into zero, so one test for zero bytes finds
// it.
inline uint64_t line_end_word(const char* p) {
  using namespace byte_words;
  uint64_t word = load(p);
  return zero_bytes(word ^ repeated('\n')) | zero_bytes(word ^ repeated('\r'));
}

}  // namespace

size_t line_start_words(const char* data, size_t from, size_t at) {
  // The subtraction is unsigned, so `from` must not exceed `at`.
  while (at - from >= 8) {
    uint64_t mask = line_end_word(data + at - 8);
    if (mask != 0) return at - 8 + byte_words::last_marked(mask) + 1;
    at -= 8;
  }
  while (at > from && !is_line_end(data[at - 1])) --at;
  return at;
}

size_t line_end_words(const char* data, size_t at, size_t size) {
  while (size - at >= 8) {
    uint64_t mask = line_end_word(data + at);
    if (mask != 0) return at + byte_words::first_marked(mask);
    at += 8;
  }
  while (at < size && !is_line_end(data[at])) ++at;
  return at;
}

#if defined(VANDREL_SSE2) || defined(VANDREL_NEON)
size_t line_start(const char* data, size_t from, size_t at) {
  while (at - from >= kStep) {
    // The block read is the one that ends just before `at`, so the byte at `at` is not examined.
    // With `at` 40 the block covers 24 to 39, and a last line end at byte 3 of it gives 24 + 3 + 1
    // = 28.
    auto bits = line_end_bits(data + at - kStep);
    if (bits != 0) return at - kStep + last_end(bits) + 1;
    at -= kStep;
  }
  while (at > from && !is_line_end(data[at - 1])) --at;
  return at;
}

size_t line_end(const char* data, size_t at, size_t size) {
  // Comparing the bytes left, not `at + kStep`, keeps the load inside the buffer.
  while (size - at >= kStep) {
    auto bits = line_end_bits(data + at);
    if (bits != 0) return at + first_end(bits);
    at += kStep;
  }
  while (at < size && !is_line_end(data[at])) ++at;
  return at;
}
#else
size_t line_start(const char* data, size_t from, size_t at) { return line_start_words(data, from, at); }
size_t line_end(const char* data, size_t at, size_t size) { return line_end_words(data, at, size); }
#endif

}  // namespace vandrel::services
