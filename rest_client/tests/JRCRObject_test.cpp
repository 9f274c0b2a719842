/*
 * Covers the core object model, starting with how a class is chosen for incoming JSON through a
 * kind map and surrogate classes. It then checks holding and editing the JSON dictionary, equality
 * and hashing, copying, and declared and extra keys. Subscripted collections, result arrays and
 * byte-carrying data objects are covered last. testResolver supplies the kind map and surrogate
 * table that the class-choice and copy tests share. Each test builds objects from JSON literals
 * and checks which class, JSON and cached values come out.
 */
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"
#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

using platform::json::Value;

// Maps two kind strings to classes and makes TestSpecialChild stand in wherever TestChild would be
// chosen.
std::shared_ptr<JRCRObjectClassResolver> testResolver() {
  return JRCRObjectClassResolver::resolverWithKindMap(
      {{"test#object", &TestObject::staticClass()}, {"test#sub", &TestSubObject::staticClass()}},
      {{&TestChild::staticClass(), &TestSpecialChild::staticClass()}});
}

TEST(JRCRObjectTest, ObjectForJSONPicksTheClass) {
  auto resolver = testResolver();
  // A null JSON gives an object of the default class with no JSON, or no object when there is no
  // default. An empty dictionary without a default gives no object, while a non-empty one falls
  // back to the base JRCRObject. A known kind overrides the default unless the default is
  // TestFixedKind. An unknown, empty or non-string kind falls back to the default, and the
  // surrogate applies to whichever class is chosen.
  struct Case {
    const char* json;
    const JRCRClass* defaultClass;
    const JRCRClass* expected;  // nullptr: no object
    bool hasJSON;
  } cases[] = {
      {"null", &TestObject::staticClass(), &TestObject::staticClass(), false},
      {"null", &TestChild::staticClass(), &TestSpecialChild::staticClass(), false},  // surrogate
      {"null", nullptr, nullptr, false},
      {"{}", nullptr, nullptr, false},
      {"{}", &TestChild::staticClass(), &TestSpecialChild::staticClass(), true},
      {R"({"kind":"test#sub"})", nullptr, &TestSubObject::staticClass(), true},
      {R"({"kind":"test#sub"})", &TestObject::staticClass(), &TestSubObject::staticClass(), true},
      {R"({"kind":"test#unknown"})", &TestChild::staticClass(), &TestSpecialChild::staticClass(), true},
      {R"({"kind":"test#sub"})", &TestFixedKind::staticClass(), &TestFixedKind::staticClass(), true},
      {R"({"kind":""})", &TestObject::staticClass(), &TestObject::staticClass(), true},
      {R"({"kind":5})", &TestObject::staticClass(), &TestObject::staticClass(), true},
      {R"({"kind":"test#object"})", nullptr, &TestObject::staticClass(), true},
      {R"({"a":1})", nullptr, &JRCRObject::staticClass(), true},
      {R"([1,2])", &JRCRResultArray::staticClass(), &JRCRResultArray::staticClass(), true},
  };
  for (const auto& c : cases) {
    const Value json = jsonValue(c.json);
    auto object = JRCRObject::objectForJSON(json, c.defaultClass, resolver);
    if (c.expected == nullptr) {
      EXPECT_EQ(object, nullptr) << c.json;
      continue;
    }
    ASSERT_NE(object, nullptr) << c.json;
    EXPECT_EQ(&object->objectClass(), c.expected) << c.json;
    EXPECT_EQ(!object->JSON().isNull(), c.hasJSON) << c.json;
    if (c.hasJSON) {
      // When JSON is present, the object holds a value equal to the input.
      EXPECT_TRUE(object->JSON() == json);
    }
  }
  // The object holds the very value, not a copy.
  const Value json = jsonValue(R"({"a":1})");
  EXPECT_EQ(JRCRObject::objectForJSON(json, nullptr, nullptr)->JSONObject(), json.object());
}

TEST(JRCRObjectTest, ResolverKeepsItsClassesAndResolvingFallsBackToTheDefault) {
  auto resolver = testResolver();
  // Without a resolver the default class wins even though the kind is known.
  EXPECT_EQ(JRCRObjectResolveClass(nullptr, jsonValue(R"({"kind":"test#sub"})"), &TestObject::staticClass()),
            &TestObject::staticClass());
  // An unknown kind with no default resolves to no class.
  EXPECT_EQ(JRCRObjectResolveClass(resolver, jsonValue(R"({"kind":"x"})"), nullptr), nullptr);
  EXPECT_EQ(resolver->kindMap().size(), 2u);
}

TEST(JRCRObjectTest, ObjectWithJSONCopiesTheDictionary) {
  auto source = jsonObject(R"({"title":"a","child":{"name":"n"}})");
  auto object = TestObject::objectWithJSON(source);
  // Both a top-level and a nested change to the source are invisible to the object, so
  // objectWithJSON copies the dictionary deeply.
  source->set("title", Value("changed"));
  source->find("child")->object()->set("name", Value("changed"));
  EXPECT_EQ(*object->title(), "a");
  EXPECT_EQ(*(*object->child())->name(), "n");
  // A null dictionary still gives an object, just one with null JSON.
  EXPECT_EQ(TestObject::objectWithJSON(nullptr)->JSON().isNull(), true);
}

TEST(JRCRObjectTest, SetJSONValueCreatesAndRemoves) {
  auto object = JRCRObject::object();
  // Removing a key from an object with no JSON does not create an empty dictionary.
  object->setJSONValue(std::nullopt, "a");
  EXPECT_TRUE(object->JSON().isNull());
  object->setJSONValue(Value(1), "a");
  // An empty Value stores an explicit JSON null, whereas nullopt removes the key.
  object->setJSONValue(Value(), "b");
  EXPECT_EQ(jsonText(object->JSON()), R"({"a":1,"b":null})");
  object->setJSONValue(std::nullopt, "a");
  EXPECT_EQ(jsonText(object->JSON()), R"({"b":null})");
  // A missing key reads as nullptr, whereas a stored null reads as a null value.
  EXPECT_EQ(object->JSONValueForKey("a"), nullptr);
  EXPECT_TRUE(object->JSONValueForKey("b")->isNull());
}

TEST(JRCRObjectTest, EqualityFollowsTheClassLineAndTheJSON) {
  const auto json = jsonObject(R"({"title":"a"})");
  auto base = TestObject::objectWithJSON(json);
  auto sub = TestSubObject::objectWithJSON(json);
  auto sibling = TestSibling::objectWithJSON(json);
  // A base and a subclass instance with the same JSON are equal in both directions, but a sibling
  // class is not.
  EXPECT_TRUE(base->isEqual(sub.get()));
  EXPECT_TRUE(sub->isEqual(base.get()));
  EXPECT_FALSE(base->isEqual(sibling.get()));
  EXPECT_FALSE(base->isEqual(nullptr));
  // Two objects without JSON are equal, while an empty object and one with JSON are not.
  EXPECT_TRUE(TestObject::object()->isEqual(TestObject::object().get()));
  EXPECT_FALSE(TestObject::object()->isEqual(base.get()));
  EXPECT_FALSE(base->isEqual(TestObject::objectWithJSON(jsonObject(R"({"title":"b"})")).get()));
  // Hashes match even between objects that are not equal, so a hash match alone does not imply
  // equality.
  EXPECT_EQ(base->hash(), sibling->hash());
  EXPECT_EQ(base->hash(), TestObject::object()->hash());
}

TEST(JRCRObjectTest, CopySharesNoJSONAndKeepsClassAndResolver) {
  auto resolver = testResolver();
  auto original = TestObject::objectWithJSON(jsonObject(R"({"title":null,"child":{"name":"n"},"tags":["a"]})"), resolver);
  original->userProperties()["mine"] = 1;
  auto copy = original->copy();
  EXPECT_EQ(&copy->objectClass(), &TestObject::staticClass());
  EXPECT_TRUE(copy->isEqual(original.get()));
  // The copy keeps the class and the resolver but not the user properties.
  EXPECT_EQ(copy->objectClassResolver(), resolver);
  EXPECT_TRUE(copy->userProperties().empty());
  std::static_pointer_cast<TestObject>(copy)->child().value()->setName("changed");
  copy->JSONValueForKey("tags")->array()->push_back(Value("b"));
  // Changing a nested child and an array in the copy leaves the original's JSON as it was, so the
  // copy shares no JSON containers.
  EXPECT_EQ(jsonText(original->JSON()), R"({"child":{"name":"n"},"tags":["a"],"title":null})");
}

TEST(JRCRObjectTest, ReplacingTheJSONKeepsChildrenReadBefore) {
  auto object = TestObject::objectWithJSON(jsonObject(R"({"child":{"name":"old"}})"));
  auto before = object->child().value();
  object->setJSON(jsonObject(R"({"child":{"name":"new"}})"));
  // setJSON does not clear the cached child, so child() keeps returning the object read earlier,
  // which still names "old".
  EXPECT_EQ(object->child().value(), before);
  EXPECT_EQ(*before->name(), "old");
}

TEST(JRCRObjectTest, KeysOfAClass) {
  // The comparison is against an exact ordered list, so both the order and the inherited
  // properties matter.
  EXPECT_EQ(JRCRObject::allDeclaredProperties(TestSubObject::staticClass()),
            (std::vector<std::string>{"subtitle", "count", "size", "ratio", "score", "done", "title", "identifier",
                                      "version", "created", "children", "tags", "stamps", "counts", "extra", "child",
                                      "small", "stranger"}));
  const auto known = JRCRObject::allKnownKeys(TestObject::staticClass());
  // The known keys are JSON names such as "id" and "kids", and "local" is not among them.
  EXPECT_NE(std::find(known.begin(), known.end(), "id"), known.end());
  EXPECT_NE(std::find(known.begin(), known.end(), "kids"), known.end());
  EXPECT_EQ(std::find(known.begin(), known.end(), "local"), known.end());
}

TEST(JRCRObjectTest, AdditionalProperties) {
  auto object = TestObject::objectWithJSON(jsonObject(R"({"title":"a","id":"x"})"));
  // When every key is known, the result is an absent optional rather than an empty list.
  EXPECT_FALSE(object->additionalJSONKeys().has_value());

  object = TestObject::objectWithJSON(jsonObject(R"({"title":"a","zeta":{"name":"z"},"alpha":1})"));
  // Extra keys come back in their JSON order, not sorted.
  EXPECT_EQ(*object->additionalJSONKeys(), (std::vector<std::string>{"zeta", "alpha"}));
  auto zeta = object->additionalPropertyForName("zeta");
  ASSERT_NE(zeta.object(), nullptr);
  EXPECT_EQ(object->additionalPropertyForName("zeta").object()->get(), zeta.object()->get());  // cached
  // A scalar extra property comes back as plain JSON rather than as an object.
  EXPECT_EQ(*object->additionalPropertyForName("alpha").json(), Value(1));
  EXPECT_TRUE(object->additionalPropertyForName("missing").isNone());
  EXPECT_EQ(object->additionalProperties().size(), 2u);

  object->setAdditionalProperty(JRCRMakeArray({"p"}), "omega");
  // Setting an extra property writes it into the JSON under the given name.
  EXPECT_EQ(jsonText(*object->JSONValueForKey("omega")), R"(["p"])");
}

TEST(JRCRObjectTest, CollectionsSubscriptAndEnumerateTheirItems) {
  auto list = TestList::objectWithJSON(jsonObject(R"({"items":[{"name":"a"},{"name":"b"}]})"));
  // Subscripting yields items converted to the collection's item class.
  EXPECT_EQ(*(*list)[1].objectAs<TestChild>()->name(), "b");
  int count = 0;
  for (const auto& item : list->enumerate()) count += item.objectAs<TestChild>() != nullptr;
  EXPECT_EQ(count, 2);
  try {
    (void)(*list)[2];
    FAIL() << "no range failure";
  } catch (const platform::Exception& exception) {
    // Reading past the end throws a platform exception that carries this range-exception name.
    EXPECT_EQ(exception.name(), "NSRangeException");
  }

  auto empty = TestList::object();
  // A collection with no items enumerates nothing.
  for (const auto& item : empty->enumerate()) ADD_FAILURE() << "enumerated " << item.isNone();
  try {
    (void)(*empty)[3];
    FAIL() << "no range failure";
  } catch (const platform::Exception& exception) {
    EXPECT_EQ(exception.name(), "NSRangeException");
    // For a collection without its items property, the reason names the index, the class and the
    // missing property.
    EXPECT_EQ(exception.reason(), "index 3 beyond bounds (TestList property \"items\" is nil)");
  }
}

TEST(JRCRObjectTest, ResultArrayItems) {
  const Value array = jsonValue(R"([{"name":"a"},"b"])");
  auto result = std::static_pointer_cast<JRCRResultArray>(
      JRCRObject::objectForJSON(array, &JRCRResultArray::staticClass(), nullptr));
  auto items = result->itemsWithItemClass(&TestChild::staticClass());
  ASSERT_NE(items.array(), nullptr);
  // Dictionary elements become the requested item class, while the string element stays a plain
  // string.
  EXPECT_EQ(&(*items.array())->at(0).objectAs<TestChild>()->objectClass(), &TestChild::staticClass());
  EXPECT_EQ(*(*items.array())->at(1).string(), "b");
  // The second call, even with a null class, returns the same cached array.
  EXPECT_EQ(result->itemsWithItemClass(nullptr).array()->get(), items.array()->get());  // cached
  EXPECT_EQ(result->collectionItems(), *items.array());

  auto dictionary = JRCRResultArray::objectWithJSON(jsonObject(R"({"a":1})"));
  // For a dictionary result, the items are just the object's own JSON.
  EXPECT_TRUE(*dictionary->itemsWithItemClass(nullptr).json() == dictionary->JSON());
  // With no JSON there are no items.
  EXPECT_TRUE(JRCRResultArray::object()->itemsWithItemClass(nullptr).isNone());
}

TEST(JRCRObjectTest, DataObjectCopiesAndDescribesItsBytes) {
  auto object = JRCRDataObject::object();
  object->setData(std::make_shared<const platform::Bytes>(platform::Bytes{1, 2, 3}));
  object->setContentType("image/jpeg");
  auto copy = std::static_pointer_cast<JRCRDataObject>(object->copy());
  // The copy carries the same byte count and content type.
  EXPECT_EQ(copy->data()->size(), 3u);
  EXPECT_EQ(copy->contentType(), "image/jpeg");
  const std::string description = object->description();
  EXPECT_NE(description.find("JRCRDataObject 0x"), std::string::npos);
  // The description reports the byte count and the content type.
  EXPECT_NE(description.find(": 3 bytes, contentType:image/jpeg "), std::string::npos);
}

}  // namespace
