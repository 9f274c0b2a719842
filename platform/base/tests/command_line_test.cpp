/*
 * Checks wholeNumberFromText against a table of texts and inclusive bounds. Only decimal digits,
 * with at most one leading minus, are taken. A value outside the bounds or past 64 bits gives no
 * value instead of an exception. Plus signs, spaces, fractions, exponents and hex prefixes are
 * refused.
 */
#include "platform/base/command_line.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

TEST(WholeNumberFromText, TakesPlainDigitsInRangeAndNothingElse) {
  // The 64-bit limits are edge cases in themselves. The minimum's digits are one larger in
  // magnitude than the maximum's and must still parse, and one more than that must not.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* text;
    std::int64_t minimum, maximum;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"1", 1, 3, 1},
      {"3", 1, 3, 3},
      {"0", 1, 3, std::nullopt},
      {"4", 1, 3, std::nullopt},
      {"007", 0, 10, 7},
      {"99999999999999999999", 1, 3, std::nullopt},  // past 64 bits: refused, not thrown
      {"99999999999999999999", 0, kMax, std::nullopt},
      {"9223372036854775807", 0, kMax, kMax},
      {"-9223372036854775808", kMin, kMax, kMin},
      {"-9223372036854775809", kMin, kMax, std::nullopt},
      {"-1", 0, 10, std::nullopt},  // no minus where the range has no room for one
      {"-1", -5, 5, -1},
      {"-", -5, 5, std::nullopt},
      {"", 0, 10, std::nullopt},
      {"+1", 0, 10, std::nullopt},
      {" 1", 0, 10, std::nullopt},
      {"1 ", 0, 10, std::nullopt},
      {"1.0", 0, 10, std::nullopt},
      {"1e3", 0, 10000, std::nullopt},
      {"0x10", 0, 100, std::nullopt},
      {"--1", -5, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wholeNumberFromText(c.text, c.minimum, c.maximum), c.expected)
        << "'" << c.text << "' in [" << c.minimum << ", " << c.maximum << "]";
  }
}

}  // namespace
}  // namespace platform
