#include "services/line_bounds.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define VANDREL_SSE2 1
#endif

namespace vandrel::services {
namespace {

inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }

#ifdef VANDREL_SSE2
// Bit i is set where byte i of the 16 at `p` is a line end.
inline unsigned line_end_bits(const char* p) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}
#endif

}  // namespace

size_t line_start(const char* data, size_t from, size_t at) {
#ifdef VANDREL_SSE2
  while (at - from >= 16) {
    unsigned bits = line_end_bits(data + at - 16);
    if (bits != 0) return at - 16 + static_cast<size_t>(31 - __builtin_clz(bits)) + 1;
    at -= 16;
  }
#endif
  while (at > from && !is_line_end(data[at - 1])) --at;
  return at;
}

size_t line_end(const char* data, size_t at, size_t size) {
#ifdef VANDREL_SSE2
  while (size - at >= 16) {
    unsigned bits = line_end_bits(data + at);
    if (bits != 0) return at + static_cast<size_t>(__builtin_ctz(bits));
    at += 16;
  }
#endif
  while (at < size && !is_line_end(data[at])) ++at;
  return at;
}

}  // namespace vandrel::services
