// Objects of the JSON-RPC client: class choice through the kind registry and surrogates, objects
// holding the JSON they are given, collections' index and identifier lookups.
#include <gtest/gtest.h>

#include "jsonrpc_client/tests/JRCTestSupport.h"

namespace {

TEST(JRCObjectTest, ClassChoiceFollowsDefaultKindRegistryAndSurrogates) {
  // Registration is process-wide and persists into later tests in the same process.
  JRCObject::registerObjectClassForKind("test#item", JRCTestItem::staticClass());
  const JRCSurrogates surrogates{{&JRCTestItem::staticClass(), &JRCTestSpecialItem::staticClass()}};
  struct Case {
    const char* name;
    const char* json;
    const JRCRClass* defaultClass;
    const JRCSurrogates* surrogates;
    const JRCRClass* expected;  // nullptr: no object
  };
  // "{}" with a default class yields that class without its surrogate, while {"title":"a"} gets
  // the surrogate; "{}" without a default class yields nothing.
  const Case cases[] = {
      {"kind picks the registered class", R"({"kind":"test#item","title":"a"})", nullptr, nullptr,
       &JRCTestItem::staticClass()},
      {"surrogate replaces the chosen class", R"({"kind":"test#item"})", nullptr, &surrogates,
       &JRCTestSpecialItem::staticClass()},
      {"unregistered kind builds a plain object", R"({"kind":"nobody#knows"})", nullptr, nullptr,
       &JRCObject::staticClass()},
      {"default class without a kind", R"({"title":"a"})", &JRCTestItem::staticClass(), &surrogates,
       &JRCTestSpecialItem::staticClass()},
      {"empty dictionary: the default class itself, no surrogate", "{}", &JRCTestItem::staticClass(), &surrogates,
       &JRCTestItem::staticClass()},
      {"JSON null with a default class", "null", &JRCTestItem::staticClass(), nullptr, &JRCTestItem::staticClass()},
      {"empty dictionary without default class", "{}", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Each failure is reported with the case's name.
    auto object = JRCObject::objectForJSON(jsonValue(c.json), c.defaultClass, c.surrogates, nullptr);
    if (c.expected == nullptr) {
      EXPECT_EQ(object, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(&object->objectClass(), c.expected) << c.name;
  }
}

// The empty dictionary is not kept as JSON, and the surrogates passed to objectForJSON are not
// stored on the object.
TEST(JRCObjectTest, EmptyObjectOfDefaultClassHasNeitherJSONNorSurrogates) {
  const JRCSurrogates surrogates{{&JRCTestItem::staticClass(), &JRCTestSpecialItem::staticClass()}};
  auto object = std::dynamic_pointer_cast<JRCObject>(
      JRCObject::objectForJSON(jsonValue("{}"), &JRCTestItem::staticClass(), &surrogates, nullptr));
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->JSON().isNull());
  EXPECT_TRUE(object->surrogates().empty());
}

TEST(JRCObjectTest, KindRegisteredTwiceTakesTheLaterClass) {
  JRCObject::registerObjectClassForKind("test#twice", JRCTestItem::staticClass());
  // The second registration replaces the first for the same kind.
  JRCObject::registerObjectClassForKind("test#twice", JRCTestSpecialItem::staticClass());
  auto object = JRCObject::objectForJSON(jsonValue(R"({"kind":"test#twice"})"), nullptr, nullptr, nullptr);
  EXPECT_EQ(&object->objectClass(), &JRCTestSpecialItem::staticClass());
}

TEST(JRCObjectTest, ObjectsHoldTheGivenJSONAndChildrenKeepTheSurrogates) {
  auto json = jsonObject(R"({"items":[{"title":"a"}]})");
  auto list = JRCTestItemList::objectWithJSON(json);
  // The surrogates are set after the list is built and still govern the children read from it
  // later.
  list->setSurrogates({{&JRCTestItem::staticClass(), &JRCTestSpecialItem::staticClass()}});
  EXPECT_EQ(list->JSONObject(), json);  // the very dictionary, not a copy

  auto first = list->itemAtIndex(0).objectAs<JRCTestItem>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->objectClass(), &JRCTestSpecialItem::staticClass());
  // Changing the child writes through into the list's JSON, as the next line checks.
  first->setTitle("changed");
  EXPECT_EQ(jsonValue(R"({"items":[{"title":"changed"}]})"), list->JSON());
}

TEST(JRCObjectTest, CollectionIndexAccessNeverRaises) {
  auto list = JRCTestItemList::objectWithJSON(jsonObject(R"({"items":[{"title":"a"},{"title":"b"}]})"));
  EXPECT_FALSE(list->objectAtIndexedSubscript(1).isNone());
  // An index of -1 and an index one past the end both give none rather than throwing; a list with
  // no JSON gives none for index 0.
  EXPECT_TRUE(list->objectAtIndexedSubscript(-1).isNone());
  EXPECT_TRUE(list->objectAtIndexedSubscript(2).isNone());
  EXPECT_TRUE(JRCTestItemList::object()->itemAtIndex(0).isNone());
}

TEST(JRCObjectTest, IdentifierLookupTakesTheFirstAndKeepsItsMapUntilReset) {
  auto list = JRCTestItemList::objectWithJSON(jsonObject(
      R"({"items":[{"identifier":"x","title":"first"},{"title":"none"},{"identifier":"x","title":"second"}]})"));
  // The earlier of two entries with the same identifier wins, and an entry without an identifier
  // is skipped.
  auto found = list->itemForIdentifier("x").objectAs<JRCTestItem>();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->title().value(), "first");

  list->setItems(JRCRMakeArray({JRCTestItem::objectWithJSON(jsonObject(R"({"identifier":"y"})"))}));
  EXPECT_TRUE(list->itemForIdentifier("y").isNone());  // the old map still answers
  // The map is rebuilt from the current items only after the reset, which is why "x" disappears
  // once "y" appears.
  list->resetIdentifierMap();
  EXPECT_FALSE(list->itemForIdentifier("y").isNone());
  EXPECT_TRUE(list->itemForIdentifier("x").isNone());
}

TEST(JRCObjectTest, JSONStringOfUnwritableJSONIsTheWritersErrorText) {
  auto object = JRCObject::objectWithJSON(jsonObject(R"({"a":1})"));
  EXPECT_NE(object->JSONString().find("\"a\""), std::string::npos);
  // An object without JSON gives the empty string.
  EXPECT_EQ(JRCObject::object()->JSONString(), "");
  // NaN cannot be written as JSON, so the text becomes the writer's error message, which no longer
  // contains the key.
  object->setJSONValue(platform::json::Value(std::nan("")), "bad");
  EXPECT_FALSE(object->JSONString().empty());
  EXPECT_EQ(object->JSONString().find("\"a\""), std::string::npos);
}

TEST(JRCObjectTest, UserPropertiesStoreAndRemove) {
  auto object = JRCObject::object();
  object->setUserData(std::any(7));
  ASSERT_NE(object->propertyForKey("_userData"), nullptr);
  EXPECT_EQ(std::any_cast<int>(*object->userData()), 7);
  // Setting nullopt removes the key, so userData then reads as nothing.
  object->setProperty(std::nullopt, "_userData");
  EXPECT_EQ(object->userData(), nullptr);
}

TEST(JRCObjectTest, MergedMapsStopAtJRCObjectAndNearerClassWins) {
  const auto& map = JRCObject::arrayPropertyToClassMapForClass(JRCTestItemList::staticClass());
  ASSERT_EQ(map.size(), 1u);
  // The map's value is called to obtain the class.
  EXPECT_EQ(&map.at("items")(), &JRCTestItem::staticClass());
  // JRCObject itself contributes no entries, so its own merged map is empty.
  EXPECT_TRUE(JRCObject::propertyToJSONKeyMapForClass(JRCObject::staticClass()).empty());
}

}  // namespace
