/*
 * Tests json::write output byte by byte: numbers in their shortest form that reads back exactly,
 * and refusal of NaN and infinities. It covers string escaping with invalid UTF-8 replaced,
 * pretty-printed and key-sorted layouts, scalars at the top level, and refusal of cycles and
 * values deeper than the limit. Results go through written(), which returns an empty string after
 * recording a failure, and several outputs are parsed again to confirm the reader accepts them.
 */
#include "platform/base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace platform::json {
namespace {

std::string written(const Value& value, const WriteOptions& options = {}) {
  auto text = write(value, options);
  EXPECT_TRUE(text.ok()) << text.error().description();
  return text.ok() ? *text : std::string();
}

ParseOptions fragmentOptions() {
  ParseOptions options;
  options.allowFragments = true;
  return options;
}

TEST(JsonWriterTest, NumbersInTheirShortestExactForm) {
  struct Case {
    Value value;
    const char* expected;
  };
  // Integral doubles keep a ".0" so they read back as Double. 123456.0 stays positional while 1e16
  // uses exponent form, with a sign and at least two exponent digits.
  const Case cases[] = {
      {Value(0), "0"},
      {Value(INT64_MIN), "-9223372036854775808"},
      {Value(UINT64_MAX), "18446744073709551615"},
      {Value(2.5), "2.5"},
      {Value(1.0), "1.0"},  // integral doubles stay doubles
      {Value(-0.0), "-0.0"},
      {Value(123456.0), "123456.0"},
      {Value(0.1), "0.1"},
      {Value(1e300), "1e+300"},
      {Value(1e16), "1e+16"},
      {Value(5e-324), "5e-324"},
      {Value(-1.5e-7), "-1.5e-07"},
      {Value(1.7976931348623157e308), "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.value), c.expected);
}

TEST(JsonWriterTest, DoublesReadBackBitForBit) {
  for (double number : {0.1, 1.0 / 3.0, 2.699021827475187718e-292, 9.99022245993735077520e120, 1e23, 4.35e-322,
                        -123456789.125, 9007199254740993.0, std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()}) {
    auto back = parse(written(Value(number)), fragmentOptions());
    ASSERT_TRUE(back.ok()) << number;
    ASSERT_EQ(back->kind(), Kind::Double) << number;
    double read = *back->doubleValue();
    // memcmp compares the bit patterns, so even a difference of one unit in the last place fails.
    EXPECT_EQ(std::memcmp(&read, &number, sizeof number), 0) << written(Value(number));
  }
}

TEST(JsonWriterTest, NonFiniteNumbersAreRefused) {
  for (double number : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    auto text = write(Value(makeArray({Value(number)})));
    ASSERT_FALSE(text.ok());
    // Refused as WriteInvalid rather than written as text the reader would reject.
    EXPECT_TRUE(text.error().is(kErrorDomain, kErrorCodeWriteInvalid));
    EXPECT_NE(text.error().localizedDescription().find("NaN or infinite"), std::string::npos);
  }
}

TEST(JsonWriterTest, StringsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"\"\\/", R"("\"\\/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x7f\0", 4), "\"\\u0001\\u001f\x7f\\u0000\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},                       // not UTF-8
      {"\xC3", "\"\xEF\xBF\xBD\""},                                  // truncated sequence
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong form
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
  };
  for (const Case& c : cases) {
    std::string text = written(Value(c.text));
    EXPECT_EQ(text, c.expected);
    EXPECT_TRUE(parse(text, fragmentOptions()).ok()) << text;  // the reader validates UTF-8
  }
  // Keys are escaped the same way.
  EXPECT_EQ(written(Value(makeObject({{"k\"\n\xFF", 1}}))), "{\"k\\\"\\n\xEF\xBF\xBD\":1}");
}

TEST(JsonWriterTest, PrettyPrintedAndSortedForms) {
  auto value = parse(R"({"b":[1,{}],"a":{"c":null},"e":[],"B":"x","\u00e9":true})");
  ASSERT_TRUE(value.ok());
  WriteOptions pretty;
  pretty.prettyPrinted = true;
  // Two spaces of indent per level, " : " between key and value, and empty containers stay on one
  // line.
  EXPECT_EQ(written(*value, pretty),
            "{\n"
            "  \"b\" : [\n"
            "    1,\n"
            "    {}\n"
            "  ],\n"
            "  \"a\" : {\n"
            "    \"c\" : null\n"
            "  },\n"
            "  \"e\" : [],\n"
            "  \"B\" : \"x\",\n"
            "  \"\xC3\xA9\" : true\n"
            "}");
  WriteOptions sorted;
  sorted.sortedKeys = true;
  // Sorted by bytes, so "B" comes before "a" and the UTF-8 key starting with 0xC3 comes last.
  // Without the option, insertion order is kept.
  EXPECT_EQ(written(*value, sorted), "{\"B\":\"x\",\"a\":{\"c\":null},\"b\":[1,{}],\"e\":[],\"\xC3\xA9\":true}");
  EXPECT_EQ(written(*value), "{\"b\":[1,{}],\"a\":{\"c\":null},\"e\":[],\"B\":\"x\",\"\xC3\xA9\":true}");
}

TEST(JsonWriterTest, AnyValueMayBeTheTopLevel) {
  // Unlike parse with default options, write accepts any kind of value at the top level.
  EXPECT_EQ(written(Value()), "null");
  EXPECT_EQ(written(Value(false)), "false");
  EXPECT_EQ(written(Value("x")), "\"x\"");
  EXPECT_EQ(written(Value(makeArray())), "[]");
}

TEST(JsonWriterTest, TooDeepOrSelfContainingValuesAreRefused) {
  auto object = makeObject();
  object->set("self", object);  // a cycle
  auto cyclic = write(Value(object));
  ASSERT_FALSE(cyclic.ok());
  EXPECT_TRUE(cyclic.error().is(kErrorDomain, kErrorCodeWriteInvalid));
  EXPECT_NE(cyclic.error().localizedDescription().find("contains itself"), std::string::npos);
  // The object holds a shared pointer to itself, so without this erase it would never be freed.
  object->erase("self");  // break the cycle so the object is freed

  Value nested = makeArray();
  // Starts at one level and wraps 511 times, giving exactly 512.
  for (int i = 1; i < 512; ++i) nested = makeArray({nested});
  EXPECT_TRUE(write(nested).ok());  // 512 levels
  EXPECT_FALSE(write(Value(makeArray({nested}))).ok());
  WriteOptions shallow;
  shallow.maxDepth = 3;
  EXPECT_TRUE(write(*parse("[[[]]]"), shallow).ok());
  // With maxDepth 3 the three arrays fit, and the object inside them would be a fourth level.
  EXPECT_FALSE(write(*parse("[[[{}]]]"), shallow).ok());
}

}  // namespace
}  // namespace platform::json
