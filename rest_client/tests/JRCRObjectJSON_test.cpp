/*
 * Exercises the JSON-level behaviour of objects: computing a patch against an original, listing
 * field paths, one-line and indented text forms, deep copying of dictionaries, and archiving to
 * bytes and back. Each test builds objects from JSON literals with the shared support helpers and
 * compares the text or structure that comes out. Table-driven cases pair each input with its
 * expected result.
 */
#include <gtest/gtest.h>

#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

using platform::json::Value;

TEST(JRCRObjectJSONTest, PatchHoldsOnlyTheChanges) {
  // The cases show the patch rules. Equal objects give no patch at all, and a removed key appears
  // as null. New or retyped values appear as they are. Nested objects carry only their changed
  // leaves: z changing to 5 keeps the path x/y but drops k and q. A value whose kind changes, such
  // as object to array, is sent whole.
  struct Case {
    const char* original;
    const char* changed;
    const char* patch;  // nullptr: no patch object
  } cases[] = {
      {R"({"a":1,"b":{"c":2}})", R"({"a":1,"b":{"c":2}})", nullptr},
      {R"({"a":1,"b":2})", R"({"a":1})", R"({"b":null})"},
      {R"({"a":1})", R"({"a":1,"n":"new"})", R"({"n":"new"})"},
      {R"({"a":1})", R"({"a":"1"})", R"({"a":"1"})"},
      {R"({"x":{"y":{"z":1,"k":2},"q":3}})", R"({"x":{"y":{"z":5,"k":2},"q":3}})", R"({"x":{"y":{"z":5}}})"},
      {R"({"x":{"y":1}})", R"({"x":[1]})", R"({"x":[1]})"},
      {R"({"x":null})", R"({"x":null})", nullptr},
  };
  for (const auto& c : cases) {
    auto original = TestObject::objectWithJSON(jsonObject(c.original));
    auto changed = TestObject::objectWithJSON(jsonObject(c.changed));
    auto patch = changed->patchObjectFromOriginal(*original);
    if (c.patch == nullptr) {
      EXPECT_EQ(patch, nullptr) << c.changed;
      continue;
    }
    ASSERT_NE(patch, nullptr) << c.changed;
    // The patch has the same class as the changed object.
    EXPECT_EQ(&patch->objectClass(), &TestObject::staticClass());
    EXPECT_EQ(jsonText(patch->JSON()), c.patch) << c.changed;
  }
  EXPECT_TRUE(JRCRObject::nullValue().isNull());
}

TEST(JRCRObjectJSONTest, FieldPathsDescribeTheJSON) {
  // Keys are ordered without regard to case (a before B). Nested objects become slash paths, and
  // arrays of objects list their fields in parentheses. Keys holding an empty array, null or an
  // empty object are left out.
  struct Case {
    const char* json;
    const char* fields;
  } cases[] = {
      {R"({"a":1,"b":{"c":2,"d":{"e":3}},"f":[{"g":1,"h":2}]})", "a,b/c,b/d/e,f(g,h)"},
      {R"({"B":1,"a":true,"c":"s"})", "a,B,c"},
      {R"({"list":["x"],"empty":[],"none":null,"obj":{}})", "list"},
      {R"({})", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TestObject::objectWithJSON(jsonObject(c.json))->fieldsDescription(), c.fields) << c.json;
  }
  // A null dictionary yields no field elements.
  EXPECT_EQ(JRCRObject::fieldsElementsForJSON(nullptr).size(), 0u);
}

TEST(JRCRObjectJSONTest, JSONDescriptionSummarisesEachValue) {
  auto object = TestObject::objectWithJSON(
      jsonObject(R"({"title":"t","id":"x","child":{"name":"n","rank":1},"tags":[1,2,3],"count":4,"odd":null,"done":true})"));
  // Strings are quoted, objects show their keys in braces, arrays show their length in brackets,
  // and true prints as 1. A null value marks its key with "?" and prints as <null>.
  EXPECT_EQ(object->JSONDescription(),
            "title:\"t\" id:\"x\" child:{name,rank} tags:[3] count:4 odd?:<null> done:1");
  const std::string description = object->description();
  // The description starts with the class name and the object's address, then lists the JSON
  // summary after ": {".
  EXPECT_EQ(description.rfind("TestObject 0x", 0), 0u);
  EXPECT_NE(description.find(": {title:\"t\""), std::string::npos);
  // An object without JSON summarises to an empty string.
  EXPECT_EQ(TestObject::object()->JSONDescription(), "");
}

TEST(JRCRObjectJSONTest, JSONStringIsIndentedAndEmptyWithoutJSON) {
  EXPECT_EQ(TestObject::object()->JSONString(), "");
  const std::string text = TestObject::objectWithJSON(jsonObject(R"({"a":[1]})"))->JSONString();
  // The text spans several lines, yet parsing it back gives the same compact JSON.
  EXPECT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(jsonText(jsonValue(text)), R"({"a":[1]})");
  // A value without a JSON form (not a number) makes the text empty rather than wrong.
  auto object = TestObject::object();
  object->setJSONValue(Value(std::numeric_limits<double>::quiet_NaN()), "n");
  EXPECT_EQ(object->JSONString(), "");
}

TEST(JRCRObjectJSONTest, DeepCopyFailsOnAnObjectThatContainsItself) {
  auto cyclic = platform::json::makeObject();
  cyclic->set("self", Value(cyclic));
  // A dictionary that contains itself cannot be deep copied, so the copy is null and an object
  // built from it holds no JSON.
  EXPECT_EQ(DeepMutableCopyOfJSONDictionary(cyclic.get()), nullptr);
  EXPECT_TRUE(TestObject::objectWithJSON(cyclic)->JSON().isNull());
  cyclic->erase("self");  // break the cycle so the test frees it
  EXPECT_EQ(DeepMutableCopyOfJSONDictionary(nullptr), nullptr);
}

TEST(JRCRObjectJSONTest, KeyedArchiveRoundTripsTheJSON) {
  const char* texts[] = {
      R"({"title":"t","count":-5,"size":9,"score":2.5,"done":true,"odd":null,"child":{"name":"n","list":[1,"a",null,{"x":false}]}})",
      R"({})",
  };
  for (const char* text : texts) {
    auto object = TestSubObject::objectWithJSON(jsonObject(text));
    auto data = JRCRArchivedData(*object);
    ASSERT_TRUE(data.ok()) << data.error().description();
    // Decoding with the base class as the allowed class still restores the archived subclass.
    auto decoded = JRCRUnarchivedObject(*data, TestObject::staticClass());
    ASSERT_TRUE(decoded.ok()) << decoded.error().description();
    EXPECT_EQ(&(*decoded)->objectClass(), &TestSubObject::staticClass());
    EXPECT_TRUE((*decoded)->isEqual(object.get())) << text;
    // The class resolver is not part of the archive, so decoded objects come back without one.
    EXPECT_EQ((*decoded)->objectClassResolver(), nullptr);
  }
  auto empty = JRCRArchivedData(*TestObject::object());
  ASSERT_TRUE(empty.ok());
  auto decodedEmpty = JRCRUnarchivedObject(*empty, TestObject::staticClass());
  ASSERT_TRUE(decodedEmpty.ok());
  // An object with no JSON archives and decodes, coming back with null JSON.
  EXPECT_TRUE((*decodedEmpty)->JSON().isNull());
}

TEST(JRCRObjectJSONTest, KeyedArchiveRefusesOtherClassesAndDamage) {
  auto data = JRCRArchivedData(*TestSibling::objectWithJSON(jsonObject(R"({"a":1})")));
  ASSERT_TRUE(data.ok());
  // An archive of a sibling class is refused when TestObject is the allowed class.
  EXPECT_FALSE(JRCRUnarchivedObject(*data, TestObject::staticClass()).ok());
  auto cut = *data;
  cut.resize(cut.size() / 2);
  // Truncated and empty archives fail to decode rather than yielding a partial object.
  EXPECT_FALSE(JRCRUnarchivedObject(cut, TestSibling::staticClass()).ok());
  EXPECT_FALSE(JRCRUnarchivedObject(platform::Bytes{}, TestSibling::staticClass()).ok());
}

}  // namespace
