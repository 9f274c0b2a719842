/*
 * Tests json::Value and json::Object semantics. Arrays and objects live behind shared pointers, so
 * copies of a Value and pointers taken from it all see one container. Typed accessors answer only
 * for their kind, integers are normalised so each number has one kind, and equality is deep.
 * Object keeps insertion order with unique keys across erases, replacements, copies and
 * construction from entries with duplicates. The parsed() helper builds most inputs from text with
 * fragments allowed.
 */
#include "platform/base/json_value.h"

#include <gtest/gtest.h>

#include "platform/base/json_reader.h"

namespace platform::json {
namespace {

Value parsed(std::string_view text) {
  ParseOptions options;
  options.allowFragments = true;
  auto value = parse(text, options);
  EXPECT_TRUE(value.ok()) << text;
  // Returns null after recording the failure, so one bad input doesn't stop the rest of the test.
  return value.ok() ? *value : Value();
}

TEST(JsonValueTest, ContainersAreSharedBetweenHolders) {
  Value parent = parsed(R"({"settings":{"theme":"dark"},"items":[1]})");
  // A child keeps its parent's very sub-object.
  std::shared_ptr<Object> childSettings = parent.object()->find("settings")->object();
  childSettings->set("theme", "light");
  EXPECT_EQ(*parent.object()->find("settings")->object()->find("theme"), Value("light"));

  Value copy = parent;  // a copy of the value refers to the same containers
  copy.object()->find("items")->array()->push_back(2);
  EXPECT_EQ(parent.object()->find("items")->array()->size(), 2u);
  // Both holders point to the very same Object.
  EXPECT_EQ(copy.object(), parent.object());
}

TEST(JsonValueTest, NullDiffersFromAbsent) {
  Value value = parsed(R"({"present":null})");
  const Value* present = value.object()->find("present");
  ASSERT_NE(present, nullptr);
  EXPECT_TRUE(present->isNull());
  // find gives a pointer to a stored null for a present key and nullptr for a missing one.
  EXPECT_EQ(value.object()->find("missing"), nullptr);
  EXPECT_TRUE(value.object()->contains("present"));
  EXPECT_FALSE(value.object()->contains("missing"));
}

TEST(JsonValueTest, TypedAccessorsRefuseOtherKinds) {
  const Value values[] = {Value(), Value(true), Value(-3), Value(UINT64_MAX), Value(2.5), Value("s"),
                          Value(makeArray()), Value(makeObject())};
  for (const Value& value : values) {
    Kind kind = value.kind();
    EXPECT_EQ(value.boolValue().has_value(), kind == Kind::Bool);
    EXPECT_EQ(value.int64().has_value(), kind == Kind::Int64);
    EXPECT_EQ(value.uint64().has_value(), kind == Kind::UInt64);  // -3 has no unsigned form
    // doubleValue converts any number kind, not only Double.
    EXPECT_EQ(value.doubleValue().has_value(), value.isNumber());
    EXPECT_EQ(value.string() != nullptr, kind == Kind::String);
    EXPECT_EQ(value.array() != nullptr, kind == Kind::Array);
    EXPECT_EQ(value.object() != nullptr, kind == Kind::Object);
  }
  EXPECT_EQ(Value(7u).int64(), 7);
  // uint64 answers for a non-negative Int64; only negative Int64 values have no unsigned form.
  EXPECT_EQ(Value(7).uint64(), 7u);
  EXPECT_EQ(Value(-3).doubleValue(), -3.0);
  // An empty container pointer makes a null Value rather than an empty array.
  EXPECT_EQ(Value(std::shared_ptr<Array>()).kind(), Kind::Null);
}

TEST(JsonValueTest, IntegersHaveOneFormPerNumber) {
  EXPECT_EQ(Value(std::uint64_t{5}).kind(), Kind::Int64);
  EXPECT_EQ(Value(std::uint64_t{INT64_MAX}).kind(), Kind::Int64);
  // Unsigned values up to INT64_MAX are stored as Int64 and only larger ones stay UInt64. So equal
  // numbers compare equal whatever type built them.
  EXPECT_EQ(Value(std::uint64_t{INT64_MAX} + 1).kind(), Kind::UInt64);
  EXPECT_EQ(Value(std::uint64_t{5}), Value(5));
  EXPECT_EQ(Value(true).kind(), Kind::Bool);
  // bool is not taken as an integer, and float widens to Double.
  EXPECT_EQ(Value(1.0f).kind(), Kind::Double);
}

TEST(JsonValueTest, DeepEquality) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Objects compare by their set of members and arrays element by element in order. An integer and
  // a double never compare equal even with the same value, while -0.0 equals 0.0.
  const Case cases[] = {
      {R"({"a":[1,{"b":null}],"c":"x"})", R"({"c":"x","a":[1,{"b":null}]})", true},  // member order is free
      {"[1,2]", "[2,1]", false},                                                      // element order is not
      {"1", "1.0", false},
      {"true", "1", false},
      {"null", "false", false},
      {R"({"a":null})", "{}", false},
      {R"({"a":1})", R"({"b":1})", false},
      {"18446744073709551615", "18446744073709551615", true},
      {"-0.0", "0.0", true},
      {R"("a")", R"("a ")", false},
      {"[[[]]]", "[[[]]]", true},
      {"[[[]]]", "[[[1]]]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.a) == parsed(c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(JsonValueTest, ObjectsKeepInsertionOrderAndUniqueKeys) {
  Object object{{"z", 1}, {"a", 2}};
  object.set("m", 3);
  object.set("z", 4);  // replaced in place
  // operator[] on a new key appends it at the end, as set does.
  object["new"] = "x";
  std::vector<std::string> keys;
  for (const auto& [key, value] : object) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "new"}));
  EXPECT_EQ(*object.find("z"), Value(4));
  EXPECT_TRUE(object.erase("a"));
  EXPECT_FALSE(object.erase("a"));
  EXPECT_EQ(object.size(), 3u);
  // Erasing shifts later entries up, so "m" moves to index 1.
  EXPECT_EQ(object.entries()[1].first, "m");
}

TEST(JsonValueTest, LargeObjectsFindEveryKeyAfterChanges) {
  Object object;
  // 200 keys, half then erased, so lookups must stay correct after entries move.
  for (int i = 0; i < 200; ++i) object.set("key" + std::to_string(i), i);
  for (int i = 0; i < 200; i += 2) ASSERT_TRUE(object.erase("key" + std::to_string(i)));
  object.set("key1", "replaced");
  EXPECT_EQ(object.size(), 100u);
  for (int i = 0; i < 200; ++i) {
    const Value* value = object.find("key" + std::to_string(i));
    if (i % 2 == 0) {
      EXPECT_EQ(value, nullptr) << i;
    } else {
      ASSERT_NE(value, nullptr) << i;
      EXPECT_EQ(*value, i == 1 ? Value("replaced") : Value(i));
    }
  }
  // key0 was erased, so key1, replaced in place, is now first.
  EXPECT_EQ(object.entries().front().first, "key1");
  Object copy = object;  // the copy's index points into its own entries
  copy.set("key3", "changed");
  // The original still holds 3, so the copy's change did not reach the source's entries.
  EXPECT_EQ(*object.find("key3"), Value(3));
  EXPECT_EQ(*copy.find("key3"), Value("changed"));
}

TEST(JsonValueTest, DuplicateKeysKeepTheLastValueAtTheFirstPosition) {
  // Run at 3 and at 40 entries; the same rules must hold at both sizes.
  for (int size : {3, 40}) {
    std::vector<Object::Entry> entries;
    for (int i = 0; i < size; ++i) entries.emplace_back("k" + std::to_string(i), i);
    entries.emplace_back("k0", "last");
    entries.emplace_back("k1", "again");
    Object object(std::move(entries));
    // The two duplicates fold into earlier keys, so the size is the number of distinct keys. Each
    // later value replaces the first one in its original place, and nothing is appended.
    EXPECT_EQ(object.size(), static_cast<std::size_t>(size)) << size;
    EXPECT_EQ(object.entries()[0], (Object::Entry{"k0", "last"})) << size;
    EXPECT_EQ(*object.find("k1"), Value("again")) << size;
    EXPECT_EQ(object.entries().back().first, "k" + std::to_string(size - 1)) << size;
  }
}

}  // namespace
}  // namespace platform::json
