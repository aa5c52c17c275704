/*
 * Checks read_whole against files held in memory, files read in pieces and files longer than their
 * stated length: it gives the whole content, or nullopt when that exceeds the limit, not a
 * shortened string.
 */
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/string_file.h"

namespace vandrel::platform {
namespace {

// A file that says it is shorter than it is, as one that grew after its open.
class GrownFile : public vandrel::testing::StringInputFile {
 public:
  using StringInputFile::StringInputFile;
  // Three of ten bytes, so a reader that relies on length() would stop early or accept a file that
  // is past the limit.
  uint64_t length() override { return 3; }
};

TEST(ReadWhole, GivesEveryByteOrNoneBeyondTheLimit) {
  const std::string ten = "0123456789";
  struct Case {
    const char* what;
    size_t piece;  // vandrel::testing::kHeldInMemory for held bytes
    // Inclusive: ten bytes pass with 10 and fail with 9. In the grown case with limit 6 the stated
    // length 3 fits, so the refusal has to come from counting the bytes as they arrive, 4 and then
    // 8.
    size_t limit;
    bool grown;
    std::optional<std::string> expected;
  } cases[] = {
      {"held", vandrel::testing::kHeldInMemory, SIZE_MAX, false, ten},
      {"held, at the limit", vandrel::testing::kHeldInMemory, 10, false, ten},
      {"held, past the limit", vandrel::testing::kHeldInMemory, 9, false, std::nullopt},
      {"read in pieces", 3, SIZE_MAX, false, ten},
      {"read, at the limit", 3, 10, false, ten},
      {"read, past the limit", 3, 9, false, std::nullopt},
      {"grown since the open", 4, SIZE_MAX, true, ten},
      {"grown past the limit", 4, 6, true, std::nullopt},
      {"grown to the limit", 4, 10, true, ten},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got;
    if (c.grown) {
      GrownFile file(ten, c.piece);
      got = read_whole(file, c.limit);
    } else {
      vandrel::testing::StringInputFile file(ten, c.piece);
      got = read_whole(file, c.limit);
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
  vandrel::testing::StringInputFile empty("", 5);
  // An empty file gives an empty string, which differs from the nullopt of a refusal.
  EXPECT_EQ(read_whole(empty), std::string());
}

}  // namespace
}  // namespace vandrel::platform
