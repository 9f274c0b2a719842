/*
 * Checks the JRCR helpers: AreEqualOrBothNil over optionals, shared pointers and JSON value
 * pointers, AreBoolsEqual, and EnsureNSNumber's reading of strings into JSON numbers. The number
 * cases sit in a table of input text and expected value. In that table, out-of-range integers stop
 * at the 64-bit limits and texts with a dot read as doubles.
 */
#include "rest_client/JRCRUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(JRCRUtilitiesTest, EqualOrBothNil) {
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(std::optional<std::string>(), std::optional<std::string>()));
  // An empty optional and one holding an empty string must differ, so absence is not treated as an
  // empty value.
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(std::optional<std::string>(), std::optional<std::string>("")));
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(std::optional<std::string>("a"), std::optional<std::string>("a")));
  auto one = std::make_shared<int>(1);
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(std::shared_ptr<int>(), std::shared_ptr<int>()));
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(one, std::shared_ptr<int>()));
  // Two separate allocations that both hold 1 count as equal, so shared pointers are compared by
  // the value they point to, not by address.
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(one, std::make_shared<int>(1)));
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(one, std::make_shared<int>(2)));
}

}  // namespace

namespace {

using platform::json::Value;

TEST(JRCRUtilitiesTest, EnsureNSNumberReadsNumericStrings) {
  struct Case {
    const char* text;
    Value expected;
  } cases[] = {
      {"123", Value(123)},
      {"-45", Value(-45)},
      {"18446744073709551615", Value(std::uint64_t{18446744073709551615u})},
      {"99999999999999999999", Value(std::uint64_t{18446744073709551615u})},
      {"-9223372036854775808", Value(std::int64_t{INT64_MIN})},
      {"-99999999999999999999", Value(std::int64_t{INT64_MIN})},
      {"1.5", Value(1.5)},
      {"-0.25", Value(-0.25)},
      {"  42abc", Value(42)},
      {"abc", Value(0)},
      {"-", Value(0)},
      {"", Value(0)},
      {"1e400.", Value(std::numeric_limits<double>::infinity())},
  };
  // The input text is streamed into the failure message, so a failing row names its own input.
  for (const auto& c : cases) EXPECT_EQ(JRCR_EnsureNSNumber(Value(c.text)), c.expected) << c.text;

  // A text with a dot but no digits reads as a double NaN. NaN never compares equal to itself, so
  // it is checked with isnan instead of in the table.
  const Value notANumber = JRCR_EnsureNSNumber(Value("ab.cd"));
  ASSERT_TRUE(notANumber.doubleValue().has_value());
  EXPECT_TRUE(std::isnan(*notANumber.doubleValue()));

  // Values that are not strings come back as they are, containers the very same.
  const Value dictionary(platform::json::makeObject({{"a", 1}}));
  EXPECT_EQ(JRCR_EnsureNSNumber(dictionary).object(), dictionary.object());
  EXPECT_EQ(JRCR_EnsureNSNumber(Value(7)), Value(7));
  EXPECT_TRUE(JRCR_EnsureNSNumber(Value()).isNull());
}

TEST(JRCRUtilitiesTest, BoolsEqual) {
  EXPECT_TRUE(JRCR_AreBoolsEqual(true, true));
  EXPECT_TRUE(JRCR_AreBoolsEqual(false, false));
  EXPECT_FALSE(JRCR_AreBoolsEqual(true, false));
  EXPECT_FALSE(JRCR_AreBoolsEqual(false, true));
}

TEST(JRCRUtilitiesTest, JSONValuesEqualOrBothNil) {
  const Value a(1), b(1), c("1");
  // The cast gives the first argument a Value pointer type, so the call is typed as a pair of
  // Value pointers rather than two bare nullptr literals.
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(static_cast<const Value*>(nullptr), nullptr));
  EXPECT_TRUE(JRCR_AreEqualOrBothNil(&a, &b));
  // The number 1 and the string "1" must not count as equal, so no conversion between text and
  // number happens in this comparison.
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(&a, &c));
  EXPECT_FALSE(JRCR_AreEqualOrBothNil(&a, nullptr));
}

}  // namespace
