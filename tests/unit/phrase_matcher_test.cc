#include "services/phrase_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "phrase_reference.h"

namespace vandrel::services {
namespace {

using testing::reference_find;

// Every loop this build has on this machine: SSE2 (and AVX2 behind Fastest)
// on x86, NEON on ARM, the plain-word loop and the byte loop everywhere.
std::vector<MatcherEngine> engines() {
  std::vector<MatcherEngine> found;
  for (MatcherEngine engine : {MatcherEngine::Fastest, MatcherEngine::Sse2, MatcherEngine::Neon,
                               MatcherEngine::Words, MatcherEngine::Plain}) {
    // An engine that is not available is left out here, so the tests pass over it without a
    // failure.
    if (engine_available(engine)) found.push_back(engine);
  }
  return found;
}
// Built before main runs, so engine_available is called during static initialisation.
const std::vector<MatcherEngine> kEngines = engines();

// Used in failure messages only. The switch has no default, so a compiler can warn when an engine
// is added without a name.
std::string engine_name(MatcherEngine engine) {
  switch (engine) {
    case MatcherEngine::Fastest: return "fastest";
    case MatcherEngine::Sse2: return "sse2";
    case MatcherEngine::Neon: return "neon";
    case MatcherEngine::Words: return "words";
    case MatcherEngine::Plain: return "plain";
  }
  return "?";
}

// Every place the phrase stands in the text, found one after the other.
std::vector<size_t> all_places(const PhraseMatcher& matcher, std::string_view text) {
  std::vector<size_t> places;
  // The search goes on one byte after each match, not after its end, so overlapping places count:
  // "AAA" in "aaaaaa" stands at 0, 1, 2 and 3. After a match on the last byte, `at + 1` equals the
  // text's size, which find must accept.
  for (size_t at = matcher.find(text, 0); at != PhraseMatcher::npos; at = matcher.find(text, at + 1)) {
    places.push_back(at);
  }
  return places;
}

// Takes the same one-byte steps as all_places, so the two lists can be compared whole.
std::vector<size_t> reference_places(std::string_view text, std::string_view phrase) {
  std::vector<size_t> places;
  for (size_t at = reference_find(text, phrase); at != std::string::npos;
       at = reference_find(text, phrase, at + 1)) {
    places.push_back(at);
  }
  return places;
}

struct FindCase {
  const char* name;
  std::string text;
  std::string phrase;
};

TEST(PhraseMatcher, FindsWhatThePlainSearchFinds) {
  // Long enough to put the match several vectors into the text, whatever the vector width.
  const std::string long_run(300, 'a');
  // The pairs @ and `, [ and {, and \xC1 and \xE1 differ by 32, just as the two cases of a letter
  // do. A loop that folds by that bit without checking for a letter would match them wrongly.
  const FindCase cases[] = {
      {"same case", "packet radio", "RADIO"},
      {"mixed case in the text", "a PaCkEt line", "PACKET"},
      {"lower-case phrase", "A PACKET LINE", "packet"},
      {"phrase at the very start", "PACKET radio", "PACKET"},
      {"phrase at the very end", "radio packet", "PACKET"},
      {"phrase is the whole text", "zip", "ZIP"},
      {"text shorter than the phrase", "zi", "ZIP"},
      {"no match", "nothing here at all", "ZIP"},
      {"one-byte phrase", "x y z", "Y"},
      {"one-byte phrase missing", "abc", "Q"},
      {"blanks are part of the phrase", "PACKET  RADIO PACKET RADIO", "PACKET RADIO"},
      {"digits and points", "FILE1.ZIP FILE2.ZIP", "2.ZIP"},
      {"bytes above 127 compare as they are", "caf\xE9 CAF\xC9 caf\xC9", "CAF\xC9"},
      {"a byte above 127 is not folded like a letter", "\xE1\xE2", "\xC1\xC2"},
      {"@ and ` are not letters", "`bc @BC", "@BC"},
      {"[ and { are not letters", "{X [X", "[X"},
      {"overlapping places", "aaaaaa", "AAA"},
      {"phrase with repeated rare byte", "ZZ zz zZ Zz z z", "ZZ"},
      {"match beyond a vector's width", long_run + "needle" + long_run, "NEEDLE"},
      {"match near the end of a long text", long_run + "needle", "NEEDLE"},
      {"near misses everywhere", long_run + "needlx" + long_run + "neexle", "NEEDLE"},
      {"many matches", "QqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQqQq", "QQ"},
      {"NUL bytes in the text", std::string("a\0b\0ab", 7), "AB"},
  };
  for (MatcherEngine engine : kEngines) {
    for (const FindCase& c : cases) {
      PhraseMatcher matcher(c.phrase, engine);
      // Comparing every place, not just the first, shows missed matches and false ones alike.
      EXPECT_EQ(all_places(matcher, c.text), reference_places(c.text, c.phrase))
          << c.name << " (" << engine_name(engine) << ")";
    }
  }
}

TEST(PhraseMatcher, EveryMachineHasAVectorOrWordLoop) {
#if defined(__x86_64__)
  EXPECT_TRUE(engine_available(MatcherEngine::Sse2));
#endif
#if defined(__aarch64__)
  EXPECT_TRUE(engine_available(MatcherEngine::Neon)) << "every 64-bit ARM has NEON";
#endif
  EXPECT_TRUE(engine_available(MatcherEngine::Words));
}

TEST(PhraseMatcher, FindsPlacesOnEveryByteOfAVectorAndAWord) {
  // One match at each place of a 96-byte text (three vectors of AVX2, six of
  // SSE2 and NEON, twelve words), so that each lane's bit is seen, with the
  // phrase's second anchor in the next vector or word.
  for (MatcherEngine engine : kEngines) {
    PhraseMatcher matcher("QUIZ", engine);
    // `at` runs from 0 to 92, so the last phrase ends on byte 95, the final byte of the text.
    for (size_t at = 0; at + 4 <= 96; ++at) {
      std::string text(96, '.');
      text.replace(at, 4, at % 2 ? "quiz" : "QuIz");
      ASSERT_EQ(matcher.find(text, 0), at) << engine_name(engine);
      // Starting one byte later must find nothing, which shows that the start is kept to even
      // inside a vector that holds the match.
      ASSERT_EQ(matcher.find(text, at + 1), PhraseMatcher::npos) << engine_name(engine) << " " << at;
    }
  }
}

// A start at the text's size (6) or far past it (60) gives npos, not an error. From 1 the match at
// 0 is passed over and the one at 4 is found.
TEST(PhraseMatcher, StartsLookingAtTheGivenPlace) {
  PhraseMatcher matcher("AB");
  EXPECT_EQ(matcher.find("ab..ab", 1), 4u);
  EXPECT_EQ(matcher.find("ab..ab", 5), PhraseMatcher::npos);
  EXPECT_EQ(matcher.find("ab..ab", 6), PhraseMatcher::npos);
  EXPECT_EQ(matcher.find("ab..ab", 60), PhraseMatcher::npos);
}

TEST(PhraseMatcher, AgreesWithThePlainSearchOnRandomText) {
  // A small alphabet with both cases, line ends and high bytes makes
  // matches, near misses and folding traps frequent.
  const std::string alphabet = "aAbBzZ@`[{ \r\n\xC1\xE1" "09";
  // The fixed seed and the plain use of % give the same texts on each run, so a failure can be
  // repeated.
  std::mt19937 random(20261223);
  auto pick = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string phrase = pick(1 + random() % 4);
    std::string text = pick(random() % 400);
    // The `+ 1` lets the start fall on the very end of the text as well.
    size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    for (MatcherEngine engine : kEngines) {
      PhraseMatcher matcher(phrase, engine);
      ASSERT_EQ(matcher.find(text, from), reference_find(text, phrase, from))
          << "phrase '" << phrase << "' text '" << text << "' from " << from << " ("
          << engine_name(engine) << ")";
    }
  }
}

TEST(PhraseMatcher, AnchorsFallOnTheRarestBytes) {
  size_t first = 0, second = 0;
  // Z at 7 comes before Q at 4, so the anchors are ordered by rarity and not by position; code
  // using them must not take first to be the smaller.
  choose_anchors("THE QUIZ", first, second);
  EXPECT_EQ(first, 7u);  // Z
  EXPECT_EQ(second, 4u);  // Q
  // With one byte there is no second choice, so both anchors are 0.
  choose_anchors("X", first, second);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 0u);
  // Z stands at 0 and 1, but a second Z would tell little more than the first, so the second
  // anchor goes to E at 2.
  choose_anchors("ZZE", first, second);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 2u) << "a byte of another value beats a repeat of the first";
}

// Letters count alike in both cases; a byte the frequency order does not
// list (a sign, a byte above 127) counts as the rarest of all.
TEST(PhraseMatcher, AnchorsTakeEitherCaseAlikeAndUnlistedBytesAsRarest) {
  // Each phrase with its two anchors, the rarest byte's first.
  const std::pair<const char*, std::pair<size_t, size_t>> cases[] = {
      {"the quiz", {7, 4}}, {"tHe QuIz", {7, 4}}, {"A#B", {1, 2}}, {"E\xe9", {1, 0}},
      {"0123", {3, 2}},     {"e e", {0, 1}},      {"zZ", {0, 1}},
  };
  for (const auto& [phrase, anchors] : cases) {
    std::pair<size_t, size_t> chosen{99, 99};
    choose_anchors(phrase, chosen.first, chosen.second);
    EXPECT_EQ(chosen, anchors) << phrase;
  }
}

}  // namespace
}  // namespace vandrel::services
