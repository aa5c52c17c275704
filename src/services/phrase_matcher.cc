/*
 * Finds a phrase in text, ignoring case for ASCII letters only. The constructor turns the phrase
 * into two byte strings, want_ and fold_, picks two anchor positions with choose_anchors, and
 * stores a pointer to one search loop. find then calls that loop, which compares just the anchor
 * bytes at many starting places at once and lets matches_at confirm each candidate. A wide loop
 * stops where a full round no longer fits and passes its position to a narrower one, ending in
 * plain, so the last starting places are tested too.
 */
#include "services/phrase_matcher.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "services/byte_words.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANDREL_X86 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define VANDREL_NEON 1
#endif

namespace vandrel::services {
namespace {

// Setting bit 0x20 maps A-Z onto a-z, so one range test covers both cases. Bytes above 127 stay
// above 'z' because c is unsigned.
constexpr bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// How common a byte is in index text, letters of either case together:
// higher is more common, 0 for bytes not listed. The order is a rough one
// for English descriptions, file names, sizes and dates.
// Each byte's place is worked out once, into a table, from the order.
constexpr std::array<unsigned char, 256> kCommonness = [] {
  // The value is the distance from the end of this list: with 45 entries the blank scores 45, E
  // scores 44 and the closing bracket 1. Listed bytes thus stay above the 0 given to the others,
  // which makes an unlisted byte the preferred anchor.
  constexpr std::string_view kByFrequency = " E0TA1OINSR2.HLDC9UM-354867FPGWYB,VKXJQZ/_:()";
  std::array<unsigned char, 256> table{};
  // An int counter, since an unsigned char would wrap before reaching 256 and the loop would not
  // end.
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<unsigned char>(c);
    unsigned char folded = is_letter(byte) ? static_cast<unsigned char>(byte & ~0x20) : byte;
    size_t at = kByFrequency.find(static_cast<char>(folded));
    table[c] = at == std::string_view::npos ? 0 : static_cast<unsigned char>(kByFrequency.size() - at);
  }
  return table;
}();

int commonness(unsigned char c) { return kCommonness[c]; }

}  // namespace

// One pass finds the least common byte, a second the best partner at another position. Ties keep
// the earlier position. For "ZIP" the scores are 6, 38 and 17, so first is 0 and second moves from
// 1 to 2. The choice affects speed alone: whatever the anchors, a hit is still checked in full.
void choose_anchors(std::string_view phrase, size_t& first, size_t& second) {
  first = 0;
  for (size_t i = 1; i < phrase.size(); ++i) {
    if (commonness(phrase[i]) < commonness(phrase[first])) first = i;
  }
  second = first;
  auto folded = [&](size_t i) { return static_cast<unsigned char>(phrase[i]) | 0x20; };
  for (size_t i = 0; i < phrase.size(); ++i) {
    if (i == first) continue;
    if (second == first) {
      second = i;
      continue;
    }
    // A second byte of another value rules out more places than a repeat of
    // the first one does.
    bool distinct = folded(i) != folded(first);
    bool best_distinct = folded(second) != folded(first);
    // A distinct byte beats a repeat even when it is more common: in "ZZT" the second Z is taken
    // at first, then T replaces it although it scores 42 against 6.
    if ((distinct && !best_distinct) ||
        (distinct == best_distinct && commonness(phrase[i]) < commonness(phrase[second]))) {
      second = i;
    }
  }
}

// Reads length() bytes from `at` without a bounds check, so each loop must offer only places where
// the whole phrase fits. All three strings are read as unsigned bytes; with a signed char on one
// side, a byte such as 0xE9 would compare as -23 against 233 and never match.
bool PhraseMatcher::matches_at(const char* text, size_t at) const {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text) + at;
  const unsigned char* want = reinterpret_cast<const unsigned char*>(want_.data());
  const unsigned char* fold = reinterpret_cast<const unsigned char*>(fold_.data());
  for (size_t j = 0; j < want_.size(); ++j) {
    if ((t[j] | fold[j]) != want[j]) return false;
  }
  return true;
}

// The search loops, one per kind of vector unit; each hands the places that
// the vector compares leave over to the plain loop at the end.
struct PhraseFinders {
  // The first candidate in `bits` where the whole phrase stands, or npos.
  // Each candidate byte from `base` on has one bit set, the lowest of its
  // `per_byte` bits being byte `base`'s.
  static size_t first_whole(const PhraseMatcher& m, const char* text, size_t base, uint64_t bits,
                            unsigned per_byte) {
    // Clearing the lowest set bit each round visits candidates in text order, so the first success
    // is the leftmost. The division turns a bit number into a byte number: with 8 bits per byte,
    // bit 23 gives byte 2.
    for (; bits != 0; bits &= bits - 1) {
      size_t at = base + static_cast<size_t>(__builtin_ctzll(bits)) / per_byte;
      if (m.matches_at(text, at)) return at;
    }
    return PhraseMatcher::npos;
  }

  // Tests one place at a time using the first anchor alone. It reads nothing beyond the phrase's
  // own span, which is why the wider loops can leave the end of the text to it.
  static size_t plain(const PhraseMatcher& m, const char* text, size_t size, size_t from) {
    size_t n = m.want_.size();
    if (size < n) return PhraseMatcher::npos;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    unsigned char want1 = m.want_[m.anchor1_], fold1 = m.fold_[m.anchor1_];
    for (size_t i = from; i + n <= size; ++i) {
      if ((t[i + m.anchor1_] | fold1) == want1 && m.matches_at(text, i)) return i;
    }
    return PhraseMatcher::npos;
  }

  static size_t words(const PhraseMatcher& m, const char* text, size_t size, size_t from) {
    using namespace byte_words;
    size_t n = m.want_.size();
    if (size < n) return PhraseMatcher::npos;
    const uint64_t want1 = repeated(m.want_[m.anchor1_]), fold1 = repeated(m.fold_[m.anchor1_]);
    const uint64_t want2 = repeated(m.want_[m.anchor2_]), fold2 = repeated(m.fold_[m.anchor2_]);
    const char* p1 = text + m.anchor1_;
    const char* p2 = text + m.anchor2_;
    size_t i = from;
    // The bound makes the phrase fit at the last of the 8 starts, which also keeps both loads
    // inside the text, as an anchor is at most n - 1. With n = 3 and size = 20, rounds run at 0
    // and 8; 16 would need 26 bytes, so plain tests starts 16 and 17.
    for (; i + n - 1 + 8 <= size; i += 8) {
      uint64_t hit = zero_bytes((load(p1 + i) | fold1) ^ want1) & zero_bytes((load(p2 + i) | fold2) ^ want2);
      if (hit == 0) continue;
      size_t at = first_whole(m, text, i, hit, 8);
      if (at != PhraseMatcher::npos) return at;
    }
    return plain(m, text, size, i);
  }

#ifdef VANDREL_NEON
  // NEON has no byte mask: the compare's 16-bit halves narrowed by 4 bits
  // leave 4 bits per byte, of which the top one is kept, bit 4i+3 for byte i.
  static uint64_t neon_bits(uint8x16_t hit) {
    uint64_t bits = vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(hit), 4)), 0);
    // One bit per byte is enough: with all four left set, first_whole would check the same place
    // four times. Bit 4i+3 divided by 4 still gives i.
    return bits & 0x8888888888888888ull;
  }

  static size_t neon(const PhraseMatcher& m, const char* text, size_t size, size_t from) {
    size_t n = m.want_.size();
    if (size < n) return PhraseMatcher::npos;
    const uint8x16_t want1 = vdupq_n_u8(m.want_[m.anchor1_]);
    const uint8x16_t fold1 = vdupq_n_u8(m.fold_[m.anchor1_]);
    const uint8x16_t want2 = vdupq_n_u8(m.want_[m.anchor2_]);
    const uint8x16_t fold2 = vdupq_n_u8(m.fold_[m.anchor2_]);
    const uint8_t* p1 = reinterpret_cast<const uint8_t*>(text) + m.anchor1_;
    const uint8_t* p2 = reinterpret_cast<const uint8_t*>(text) + m.anchor2_;
    size_t i = from;
    // Two vectors a round, as the AVX2 loop takes them.
    for (; i + n - 1 + 32 <= size; i += 32) {
      uint8x16_t hit0 = vandq_u8(vceqq_u8(vorrq_u8(vld1q_u8(p1 + i), fold1), want1),
                                 vceqq_u8(vorrq_u8(vld1q_u8(p2 + i), fold2), want2));
      uint8x16_t hit1 = vandq_u8(vceqq_u8(vorrq_u8(vld1q_u8(p1 + i + 16), fold1), want1),
                                 vceqq_u8(vorrq_u8(vld1q_u8(p2 + i + 16), fold2), want2));
      uint64_t bits0 = neon_bits(hit0), bits1 = neon_bits(hit1);
      if ((bits0 | bits1) == 0) continue;
      size_t at = first_whole(m, text, i, bits0, 4);
      // The upper half is looked at only after the lower one fails, so the leftmost match wins.
      if (at == PhraseMatcher::npos) at = first_whole(m, text, i + 16, bits1, 4);
      if (at != PhraseMatcher::npos) return at;
    }
    return words(m, text, size, i);
  }
#endif

#ifdef VANDREL_X86
  // The mask has one bit per starting place, hence per_byte is 1. At most 15 starts are left for
  // plain.
  static size_t sse2(const PhraseMatcher& m, const char* text, size_t size, size_t from) {
    size_t n = m.want_.size();
    if (size < n) return PhraseMatcher::npos;
    const __m128i want1 = _mm_set1_epi8(m.want_[m.anchor1_]);
    const __m128i fold1 = _mm_set1_epi8(m.fold_[m.anchor1_]);
    const __m128i want2 = _mm_set1_epi8(m.want_[m.anchor2_]);
    const __m128i fold2 = _mm_set1_epi8(m.fold_[m.anchor2_]);
    const char* p1 = text + m.anchor1_;
    const char* p2 = text + m.anchor2_;
    size_t i = from;
    for (; i + n - 1 + 16 <= size; i += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + i));
      __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fold1), want1),
                                  _mm_cmpeq_epi8(_mm_or_si128(b, fold2), want2));
      unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
      if (bits == 0) continue;
      size_t at = first_whole(m, text, i, bits, 1);
      if (at != PhraseMatcher::npos) return at;
    }
    return plain(m, text, size, i);
  }

  // The target attribute allows AVX2 instructions in this function alone, whatever the rest of the
  // build is set to. It must therefore be reached only after the processor check in the
  // constructor. Up to 63 starts remain for sse2.
  __attribute__((target("avx2"))) static size_t avx2(const PhraseMatcher& m, const char* text,
                                                      size_t size, size_t from) {
    size_t n = m.want_.size();
    if (size < n) return PhraseMatcher::npos;
    const __m256i want1 = _mm256_set1_epi8(m.want_[m.anchor1_]);
    const __m256i fold1 = _mm256_set1_epi8(m.fold_[m.anchor1_]);
    const __m256i want2 = _mm256_set1_epi8(m.want_[m.anchor2_]);
    const __m256i fold2 = _mm256_set1_epi8(m.fold_[m.anchor2_]);
    const char* p1 = text + m.anchor1_;
    const char* p2 = text + m.anchor2_;
    size_t i = from;
    // Two vectors a round: the loop then spends less of its time on the
    // test of whether anything was found.
    for (; i + n - 1 + 64 <= size; i += 64) {
      __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i));
      __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i));
      __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i + 32));
      __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i + 32));
      __m256i hit0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a0, fold1), want1),
                                      _mm256_cmpeq_epi8(_mm256_or_si256(b0, fold2), want2));
      __m256i hit1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a1, fold1), want1),
                                      _mm256_cmpeq_epi8(_mm256_or_si256(b1, fold2), want2));
      // testz of a value with itself is true only when every bit is zero, so one test covers all
      // 64 places.
      if (_mm256_testz_si256(_mm256_or_si256(hit0, hit1), _mm256_or_si256(hit0, hit1))) continue;
      // The mask comes back as an int, negative when byte 31 hits. Going through uint32_t keeps
      // the sign from filling the upper 32 bits with false candidates, and hit1 is widened before
      // the shift so that its bits are not lost.
      uint64_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(hit0)) |
                      (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hit1))) << 32);
      size_t at = first_whole(m, text, i, bits, 1);
      if (at != PhraseMatcher::npos) return at;
    }
    return sse2(m, text, size, i);
  }
#endif
};

PhraseMatcher::PhraseMatcher(std::string_view phrase, MatcherEngine engine) {
  want_.resize(phrase.size());
  fold_.resize(phrase.size());
  for (size_t j = 0; j < phrase.size(); ++j) {
    unsigned char c = static_cast<unsigned char>(phrase[j]);
    // Q (0x51) gets fold 0x20 and want 0x71, which both 0x51 and 0x71 reach. The digit 1 (0x31)
    // gets fold 0; with 0x20 there, the control byte 0x11 would pass for it.
    unsigned char fold = is_letter(c) ? 0x20 : 0;
    fold_[j] = static_cast<char>(fold);
    want_[j] = static_cast<char>(c | fold);
  }
  choose_anchors(phrase, anchor1_, anchor2_);
  // Set first so that finder_ is valid for an engine none of the branches below accepts.
  finder_ = &PhraseFinders::plain;
  if (engine == MatcherEngine::Words) finder_ = &PhraseFinders::words;
#if defined(VANDREL_X86)
  if (engine == MatcherEngine::Sse2) finder_ = &PhraseFinders::sse2;
  if (engine == MatcherEngine::Fastest) {
    finder_ = __builtin_cpu_supports("avx2") ? &PhraseFinders::avx2 : &PhraseFinders::sse2;
  }
#elif defined(VANDREL_NEON)
  if (engine == MatcherEngine::Neon || engine == MatcherEngine::Fastest) finder_ = &PhraseFinders::neon;
#else
  if (engine == MatcherEngine::Fastest) finder_ = &PhraseFinders::words;
#endif
}

// Sse2 and Neon are answered by what was compiled in, with no processor query. AVX2 has no
// enumerator of its own; it is reached through Fastest alone.
bool engine_available(MatcherEngine engine) {
  switch (engine) {
    case MatcherEngine::Fastest:
    case MatcherEngine::Words:
    case MatcherEngine::Plain:
      return true;
    case MatcherEngine::Sse2:
#if defined(VANDREL_X86)
      return true;
#else
      return false;
#endif
    case MatcherEngine::Neon:
#if defined(VANDREL_NEON)
      return true;
#else
      return false;
#endif
  }
  return false;
}

size_t PhraseMatcher::find(const char* text, size_t size, size_t from) const {
  // Also covers empty text, whose pointer is then never read. The result counts from the start of
  // `text`, not from `from`.
  if (from >= size) return npos;
  return finder_(*this, text, size, from);
}

}  // namespace vandrel::services
