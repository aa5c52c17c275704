// The digest the run journal keeps of replies and request files: its values
// are stored on disk, so a journal an older build wrote must read the same
// digests from the same bytes. The figures below were worked out apart from
// the code, by the rule of digest.h (FNV-1a over little-endian 64-bit words,
// the last bytes one at a time); bytes taken in pieces give the same value.

#include <gtest/gtest.h>

#include <string>

#include "base/digest.h"

namespace vandrel {
namespace {

std::string every_byte_three_times_and_a_tail() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  }
  return bytes + "tail";
}

TEST(Digest, GivesTheStoredValuesWhateverThePieces) {
  struct Case {
    std::string bytes;
    uint64_t digest;
  } cases[] = {
      {"", 0xcbf29ce484222325ull},
      {"SP Q1AAA@Q9BBS < REQDIR\r\n", 0xc9766da640c564a8ull},
      {every_byte_three_times_and_a_tail(), 0x26b5956ce057d623ull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digest_of(c.bytes), c.digest) << c.bytes.size() << " bytes";
    for (size_t piece : {1, 3, 7, 8, 13, 31, 32, 33, 100}) {
      Digest d;
      for (size_t at = 0; at < c.bytes.size(); at += piece) d.add(std::string_view(c.bytes).substr(at, piece));
      EXPECT_EQ(d.value(), c.digest) << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace vandrel
