/*
 * Pins down how text is read as a number and how numbers are written back, mostly through tables
 * of inputs and expected results. Text with no number in it reads as 0, while a value too large
 * for a float is an error: parse_number throws and try_parse_number comes back empty.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace vandrel::numbers {
namespace {

TEST(ParseNumber, ReadsTheLeadingNumberAndStopsAtTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    // An exponent mark may be E, e or D, and counts only with digits after it, so "1E" is 1 but
    // "1D2" is 100.
    float value;
  } cases[] = {
      {"", 0},          {"   ", 0},       {"abc", 0},     {"2000", 2000},  {"  150", 150},
      {"2K", 2},        {"-5", -5},       {"+7", 7},      {"1.5", 1.5f},   {".5", 0.5f},
      {"2.9", 2.9f},    {"1E3", 1000},    {"1e3x", 1000}, {"1D2", 100},    {"1E", 1},
      {"12 34", 12},    {"3000 HOLD", 3000}, {"- 5", 0},  {"1.2.3", 1.2f}, {"*2", 0},
      // Long whole numbers, past single precision's exact range and past 15 digits.
      {"16777217", 16777216.0f}, {"-123456789012345", -123456789012345.0f},
      {"1234567890123456789", 1234567890123456789.0f}, {"+0000000000000000007 ", 7},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(parse_number(c.text), c.value) << "text '" << c.text << "'";
    std::optional<Number> passed_over = try_parse_number(c.text);
    // Must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(passed_over.has_value()) << "text '" << c.text << "'";
    EXPECT_FLOAT_EQ(*passed_over, c.value) << "text '" << c.text << "'";
  }
}

// Where the number ends tells the check whether a setting line holds more
// than its number: what follows the end is what the run passes over.
TEST(NumberEnd, IsWhereTheNumberTheRuleReadsEnds) {
  struct Case {
    const char* text;
    // Leading blanks count towards the end, so "  150 " gives 2 + 3 = 5; without a number it is 0,
    // even after blanks.
    size_t end;
  } cases[] = {
      {"", 0},      {"   ", 0},      {"abc", 0},  {"2000", 4},   {"  150 ", 5}, {"100k", 3},
      {"1E3x", 3},  {"1E", 1},       {"1e+", 1},  {"-5", 2},     {"- 5", 0},    {"1.2.3", 3},
      {"\t2000", 0}, {"two thousand", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(number_end(c.text), c.end) << "text '" << c.text << "'";
}

TEST(ParseNumber, ValueBeyondSinglePrecisionIsAnOverflow) {
  try {
    parse_number("1E39");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kOverflow);
  }
  EXPECT_FALSE(try_parse_number("1E39").has_value());
  // The largest float is about 3.4E38, so this is out of range on the negative side.
  EXPECT_FALSE(try_parse_number(" -3.5E38 HOLD").has_value());
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    // Ties go both ways: 1.5 rises to 2, 2.5 falls to 2.
    int64_t rounded;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {2.4, 2}, {2.6, 3}, {-0.5, 0}, {-1.5, -2}, {3000, 3000}};
  for (const Case& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

TEST(FormatNumber, NonNegativeNumbersGetOneLeadingBlank) {
  EXPECT_EQ(format(3000.0f), " 3000");
  EXPECT_EQ(format(0.0f), " 0");
  EXPECT_EQ(format(-2.0f), "-2");
  EXPECT_EQ(format(1.5f), " 1.5");
  EXPECT_EQ(format(9999999.0f), " 9999999");
  EXPECT_EQ(format_whole(2), " 2");
  // The trimmed form has no leading blank.
  EXPECT_EQ(format_trimmed(75000.0f), "75000");
}

}  // namespace
}  // namespace vandrel::numbers
