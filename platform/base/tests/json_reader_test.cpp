/*
 * Checks json::parse against exact inputs: a round trip through write, the byte offset and wording
 * of each syntax error, and the nesting limit. It also covers when scalars may stand at the top
 * level, how numbers choose between Int64, UInt64 and Double, string unescaping, duplicate keys
 * and very long tokens. Bare scalars are parsed with fragments(), and results are inspected
 * through Value's typed accessors.
 */
#include "platform/base/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/json_writer.h"

namespace platform::json {
namespace {

// Default options refuse a scalar at the top level; this turns that off for tests that parse bare
// values.
ParseOptions fragments() {
  ParseOptions options;
  options.allowFragments = true;
  return options;
}

TEST(JsonReaderTest, AcceptanceDocumentParsesAndWritesBackByteIdentical) {
  const std::string text = R"({"a":[1,2.5,true,null,"x",18446744073709551615]})";
  auto value = parse(text);
  ASSERT_TRUE(value.ok()) << value.error().description();
  const Array& array = *value->object()->find("a")->array();
  ASSERT_EQ(array.size(), 6u);
  EXPECT_EQ(array[0].int64(), 1);
  EXPECT_EQ(array[1].kind(), Kind::Double);
  EXPECT_EQ(array[2].boolValue(), true);
  EXPECT_TRUE(array[3].isNull());
  EXPECT_EQ(*array[4].string(), "x");
  // The largest unsigned 64-bit value still reads as an integer. write gives back the same bytes,
  // including 2.5 and the member order.
  EXPECT_EQ(array[5].uint64(), UINT64_MAX);
  EXPECT_EQ(write(*value).value(), text);
}

TEST(JsonReaderTest, ErrorsSayWhatAndWhere) {
  struct Case {
    std::string text;
    std::size_t offset;
    const char* reason;
  };
  // The offset is the byte where the problem was found, counted from 0. In "[1,]" it is the ']' at
  // 3, and in "[01]" the digit after the leading zero at 2. For "[1e400]" it is 6, the end of the
  // number; unterminated input reports its full length.
  const Case cases[] = {
      {"", 0, "unexpected end of input"},
      {"   ", 3, "unexpected end of input"},
      {"[1,2", 4, "unexpected end of input"},
      {R"({"a":)", 5, "unexpected end of input"},
      {R"("abc)", 4, "unexpected end of input"},
      {"[tru", 4, "unexpected end of input"},
      {"[1,]", 3, "unexpected ']'"},
      {R"({"a" 1})", 5, "unexpected '1'"},
      {R"({"a":1,})", 7, "unexpected '}'"},
      {"[01]", 2, "unexpected '1'"},
      {"[NaN]", 1, "unexpected 'N'"},
      {"[1] x", 4, "unexpected data after the JSON value"},
      {"[1][2]", 3, "unexpected data after the JSON value"},
      {R"(["\q"])", 3, "unexpected 'q'"},
      {R"(["\u12g4"])", 6, "malformed \\u escape"},
      {R"(["\udc00"])", 8, "escaped lone surrogate"},
      {"[\"a\nb\"]", 3, "unexpected byte 0x0A"},
      {"[\"\xFF\"]", 2, "unexpected byte 0xFF"},
      {"[1e400]", 6, "number out of range"},
      {"[-1e400]", 7, "number out of range"},
      {"[1 /* comment */]", 3, "unexpected '/'"},
      {"\"fragment\"", 0, "the top-level value is not an array or object"},
      {"42", 0, "the top-level value is not an array or object"},
  };
  for (const Case& c : cases) {
    auto value = parse(c.text);
    ASSERT_FALSE(value.ok()) << c.text;
    const Error& error = value.error();
    EXPECT_TRUE(error.is(kErrorDomain, kErrorCodeCorrupt)) << c.text;
    // The offset travels as an int64 in the error's user info and is also written into the
    // message.
    const auto* offset = infoValue<std::int64_t>(error.userInfo(), kErrorOffsetKey);
    ASSERT_NE(offset, nullptr) << c.text;
    EXPECT_EQ(*offset, static_cast<std::int64_t>(c.offset)) << c.text << ": " << error.localizedDescription();
    EXPECT_NE(error.localizedDescription().find(c.reason), std::string::npos)
        << c.text << ": " << error.localizedDescription();
    EXPECT_NE(error.localizedDescription().find("offset " + std::to_string(c.offset)), std::string::npos)
        << error.localizedDescription();
  }
}

TEST(JsonReaderTest, NestingDeeperThanTheLimitIsAnError) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // 512 levels is the default maximum; one more fails with a message naming the limit.
  EXPECT_TRUE(parse(nested(512)).ok());
  auto tooDeep = parse(nested(513));
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_NE(tooDeep.error().localizedDescription().find("nesting deeper than 512 levels"), std::string::npos);

  ParseOptions shallow;
  shallow.maxDepth = 2;
  // With maxDepth 2, the object and its array make two levels; an object inside that array is a
  // third.
  EXPECT_TRUE(parse(R"({"a":[1]})", shallow).ok());
  EXPECT_FALSE(parse(R"({"a":[{}]})", shallow).ok());

  // Far deeper than any stack would take: refused without recursion.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')).ok());
  // Balanced input half a million levels deep is refused too, not only input that is cut short.
  EXPECT_FALSE(parse(std::string(500'000, '[') + std::string(500'000, ']')).ok());
}

TEST(JsonReaderTest, FragmentsOnlyWhenAllowed) {
  // Each bare scalar, even with surrounding spaces, fails by default and parses once fragments are
  // allowed.
  for (const char* text : {"5", "-1.5", "\"x\"", "null", " true ", "false"}) {
    EXPECT_FALSE(parse(text).ok()) << text;
    EXPECT_TRUE(parse(text, fragments()).ok()) << text;
  }
  EXPECT_EQ(*parse("\"x\"", fragments())->string(), "x");
  EXPECT_TRUE(parse(" [] ").ok());
  EXPECT_TRUE(parse("{}").ok());
}

TEST(JsonReaderTest, NumbersKeepTheirKindAndExactValue) {
  struct Case {
    const char* text;
    Value expected;
  };
  // Integers that fit int64 are Int64, and larger ones up to UINT64_MAX are UInt64. Anything
  // beyond, or with a fraction or exponent, is Double, so "1.0" and "1E2" are doubles; "-0" as an
  // integer is plain 0.
  const Case cases[] = {
      {"0", Value(0)},
      {"-0", Value(0)},
      {"9223372036854775807", Value(INT64_MAX)},
      {"-9223372036854775808", Value(INT64_MIN)},
      {"9223372036854775808", Value(std::uint64_t{9223372036854775808ull})},
      {"18446744073709551615", Value(UINT64_MAX)},
      {"18446744073709551616", Value(18446744073709551616.0)},    // beyond 64 bits: a double
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"1.0", Value(1.0)},
      {"1E2", Value(100.0)},
      {"0.1", Value(0.1)},
      {"2.5e-3", Value(0.0025)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
      {"4.9e-324", Value(4.9e-324)},
      {"1e-400", Value(0.0)},                                     // underflow reads as zero
      {"2.699021827475187718e-292", Value(2.699021827475187718e-292)},  // needs correct rounding
      {"9.99022245993735077520e120", Value(9.99022245993735077520e120)},
  };
  for (const Case& c : cases) {
    auto value = parse(c.text, fragments());
    ASSERT_TRUE(value.ok()) << c.text;
    EXPECT_EQ(value->kind(), c.expected.kind()) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
  // Doubles keep the sign of zero, including -1e-400, which underflows to -0.
  EXPECT_TRUE(std::signbit(*parse("-0.0", fragments())->doubleValue()));
  EXPECT_TRUE(std::signbit(*parse("-1e-400", fragments())->doubleValue()));
}

TEST(JsonReaderTest, StringsAreUnescaped) {
  auto value = parse(R"(["\u00e9\n\"\\\/\b\f\r\t", "\ud83d\ude00", "a\u0000b", "caf)" "\xC3\xA9" R"("])");
  ASSERT_TRUE(value.ok()) << value.error().description();
  const Array& strings = *value->array();
  EXPECT_EQ(*strings[0].string(), "\xC3\xA9\n\"\\/\b\f\r\t");
  // The escaped surrogate pair becomes one four-byte UTF-8 character.
  EXPECT_EQ(*strings[1].string(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(*strings[2].string(), std::string("a\0b", 3));
  EXPECT_EQ(*strings[3].string(), "caf\xC3\xA9");
}

TEST(JsonReaderTest, DuplicateKeysLastValueWins) {
  auto value = parse(R"({"a":1,"b":2,"a":{"x":3}})");
  ASSERT_TRUE(value.ok());
  const Object& object = *value->object();
  // Two members: the repeated "a" keeps its first position but takes the later value.
  ASSERT_EQ(object.size(), 2u);
  EXPECT_EQ(object.entries()[0].first, "a");
  EXPECT_EQ(object.entries()[0].second, *parse(R"({"x":3})"));
  EXPECT_EQ(object.entries()[1].first, "b");
}

TEST(JsonReaderTest, LongStringsKeysAndNumbersReadWhole) {
  std::string longKey(5000, 'k');
  std::string longText;
  for (int i = 0; i < 2000; ++i) longText += "\\u00e9\\n";
  std::string digits = "0." + std::string(3000, '1');
  auto value = parse("{\"" + longKey + "\":[\"" + longText + "\"," + digits + "]}");
  ASSERT_TRUE(value.ok()) << value.error().description();
  const Value* member = value->object()->find(longKey);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->array()->at(0).string()->size(), 2000u * 3);
  // All 3000 digits are read and rounded to the nearest double.
  EXPECT_EQ(member->array()->at(1), Value(0.11111111111111111));
}

}  // namespace
}  // namespace platform::json
