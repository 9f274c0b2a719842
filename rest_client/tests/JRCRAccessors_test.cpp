/*
 * Tests for the generated property accessors of JRCR objects, run against the test classes from
 * JRCRTestClasses.h. Each test builds an object from JSON text or sets values through setters,
 * then checks what the getters return and what JSON the object holds. Typed getters convert the
 * stored JSON, and the value returned tells an absent key from null. Some kinds are cached as
 * child objects that share the owner's dictionaries. The later tests call the runtime helpers
 * directly: method-name resolution, per-class key maps, and the JSON conversions that the
 * accessors are built on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/base/assert.h"
#include "platform/base/exception.h"
#include "rest_client/JRCRDateTime.h"
#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

using platform::json::Value;

// Builds a fresh TestObject and gives it the dictionary parsed from text, so each case starts from
// exactly that JSON.
std::shared_ptr<TestObject> objectFrom(std::string_view text) {
  auto object = TestObject::object();
  object->setJSON(jsonObject(text));
  return object;
}

// Traced from the cases: numeric strings are parsed, and a too-negative string clamps to the int64
// minimum. Leading digits are kept ("12abc" gives 12), and a non-numeric string gives 0. Doubles
// and decimal strings drop their fraction (2.9 and "2.5" both give 2), true gives 1, and absent,
// null and objects give 0.
TEST(JRCRAccessorsTest, SignedIntegerReadsNumbersAndNumericStrings) {
  struct Case {
    const char* json;
    std::int64_t expected;
  } cases[] = {
      {R"({})", 0},
      {R"({"count":123})", 123},
      {R"({"count":"123"})", 123},
      {R"({"count":"-45"})", -45},
      {R"({"count":"-9223372036854775808"})", std::numeric_limits<std::int64_t>::min()},
      {R"({"count":"-99999999999999999999"})", std::numeric_limits<std::int64_t>::min()},
      {R"({"count":"12abc"})", 12},
      {R"({"count":"abc"})", 0},
      {R"({"count":2.9})", 2},
      {R"({"count":"2.5"})", 2},
      {R"({"count":true})", 1},
      {R"({"count":null})", 0},
      {R"({"count":{"a":1}})", 0},
  };
  // Streaming the JSON text into the failure message shows which case failed, since all cases
  // share one loop.
  for (const auto& c : cases) EXPECT_EQ(objectFrom(c.json)->count(), c.expected) << c.json;
}

// Each setter writes a real JSON number or boolean, and the getters read back what was set.
TEST(JRCRAccessorsTest, ScalarSettersWriteJSONNumbersAndBooleans) {
  auto object = TestObject::object();
  object->setCount(-7);
  object->setSize(std::numeric_limits<std::uint64_t>::max());
  object->setScore(2.5);
  object->setRatio(0.5f);
  object->setDone(true);
  // The expected text lists keys alphabetically, not in the order they were set. The uint64
  // maximum is written in full as an integer.
  EXPECT_EQ(jsonText(object->JSON()),
            R"({"count":-7,"done":true,"ratio":0.5,"score":2.5,"size":18446744073709551615})");
  EXPECT_EQ(object->count(), -7);
  EXPECT_EQ(object->size(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(object->isDone());
  // Numeric strings are read by the unsigned and floating getters as well, and the full uint64
  // maximum survives the string path.
  EXPECT_EQ(objectFrom(R"({"size":"18446744073709551615"})")->size(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_DOUBLE_EQ(objectFrom(R"({"score":"1.25"})")->score(), 1.25);
}

// Strings "true" and "YES" are true, and "false" and "0" are false. The string "007" is true.
// Numbers are true only when nonzero. Absent, null and arrays are false.
TEST(JRCRAccessorsTest, BooleanReadsTruthValues) {
  struct Case {
    const char* json;
    bool expected;
  } cases[] = {
      {R"({})", false},          {R"({"done":true})", true},    {R"({"done":false})", false},
      {R"({"done":"true"})", true}, {R"({"done":"false"})", false}, {R"({"done":"YES"})", true},
      {R"({"done":"0"})", false},  {R"({"done":"007"})", true},   {R"({"done":1})", true},
      {R"({"done":0})", false},    {R"({"done":null})", false},   {R"({"done":[1]})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(objectFrom(c.json)->isDone(), c.expected) << c.json;
}

// The string getter's result has three empty states: absent (no key), null (JSON null) and a
// present empty string. Only the last has a value.
TEST(JRCRAccessorsTest, StringTellsAbsentFromNullFromEmpty) {
  auto absent = objectFrom(R"({})")->title();
  EXPECT_TRUE(absent.isAbsent());
  EXPECT_FALSE(absent.hasValue());

  auto null = objectFrom(R"({"title":null})")->title();
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(null.isAbsent());
  EXPECT_FALSE(null.hasValue());

  auto empty = objectFrom(R"({"title":""})")->title();
  ASSERT_TRUE(empty.hasValue());
  EXPECT_EQ(*empty, "");

  // A stored value of another kind is handed back as stored, not as a string.
  auto number = objectFrom(R"({"title":5})")->title();
  // hasValue is false because the stored value is not a string, yet raw() still carries the stored
  // number.
  EXPECT_FALSE(number.hasValue());
  EXPECT_EQ(*number.raw().json(), Value(5));

  auto object = TestObject::object();
  object->setTitle("a");
  // Setting kJRCRNull writes an explicit JSON null, replacing the earlier string.
  object->setTitle(kJRCRNull);
  EXPECT_EQ(jsonText(object->JSON()), R"({"title":null})");
  // Setting an empty JRCRAPIValue removes the key altogether rather than writing null.
  object->setTitle(JRCRAPIValue());
  EXPECT_EQ(jsonText(object->JSON()), R"({})");
}

// On read, a numeric string is turned into a JSON number. On write, whatever value is given is
// stored unchanged, even a string.
TEST(JRCRAccessorsTest, NumberPropertyReadsNumericStringsAsNumbersAndStoresWhatItIsGiven) {
  EXPECT_EQ(*objectFrom(R"({"version":"42"})")->version(), Value(42));
  EXPECT_EQ(*objectFrom(R"({"version":"-3"})")->version(), Value(-3));
  EXPECT_EQ(*objectFrom(R"({"version":7})")->version(), Value(7));
  EXPECT_TRUE(objectFrom(R"({})")->version().isAbsent());

  auto object = TestObject::object();
  object->setVersion("true");  // the API sends some booleans as strings
  EXPECT_EQ(jsonText(object->JSON()), R"({"version":"true"})");
}

// The date-time getter parses the stored text into a JRCRDateTime and caches it. Setters write the
// value's RFC 3339 text, JSON null, or remove the key.
TEST(JRCRAccessorsTest, DateTimeReadsParsesAndCachesAndStoresNull) {
  auto object = objectFrom(R"({"created":"2015-07-01T10:20:30.5-07:00"})");
  auto created = object->created();
  ASSERT_TRUE(created.hasValue());
  // The fraction ".5" is written back as three millisecond digits, ".500".
  EXPECT_EQ((*created)->RFC3339String(), "2015-07-01T10:20:30.500-07:00");
  // Comparing the shared pointers shows the second read returned the cached object, not a new
  // parse.
  EXPECT_EQ(object->created().value(), created.value());  // the cached value

  object->setCreated(kJRCRNull);
  EXPECT_TRUE(object->created().isNull());
  EXPECT_EQ(jsonText(object->JSON()), R"({"created":null})");

  object->setCreated(JRCRDateTime::dateTimeWithRFC3339String("2015-07-01"));
  EXPECT_EQ(jsonText(object->JSON()), R"({"created":"2015-07-01"})");
  // Assigning a date-only value writes only the date and leaves the cached value without a time.
  EXPECT_FALSE((*object->created())->hasTime());

  object->setCreated(JRCRAPIValue());
  EXPECT_TRUE(object->created().isAbsent());
  EXPECT_EQ(jsonText(object->JSON()), R"({})");

  // Not text: handed back as stored.
  EXPECT_EQ(*objectFrom(R"({"created":5})")->created().raw().json(), Value(5));
}

// createdAsDate must give the same instant that building the full value would, including nullopt
// for refused texts. It must never fill the cache.
TEST(JRCRAccessorsTest, DateTimeReadAsDateAgreesWithTheValueAndCachesNothing) {
  const char* texts[] = {"2015-07-01T10:20:30.5-07:00", "2015-07-01T10:20:30Z", "2015-07-01", "2015-13-01",
                         "not a date", "1970-01-01T00:00:00Z", "2015-07-01T23:59:59.9996+14:00"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // The text is wrapped as a JSON string under "created", so each case goes through the accessor
    // rather than the parser directly.
    const std::string json = std::string(R"({"created":")") + text + "\"}";
    auto reader = objectFrom(json);
    const auto date = reader->createdAsDate();
    const auto built = JRCRDateTime::dateTimeWithRFC3339String(text);
    // When the text is refused, the built pointer is null and the expected date is nullopt.
    EXPECT_EQ(date, built ? built->date() : std::nullopt);
    EXPECT_EQ(JRCRDateTime::dateWithRFC3339String(text), date);
    // A null cache entry shows the date was computed without building or keeping a JRCRDateTime.
    EXPECT_EQ(reader->cacheChildForKey("created"), nullptr);  // nothing built or kept
  }
  // Absent, null and another kind hold no date.
  for (const char* json : {R"({})", R"({"created":null})", R"({"created":5})"})
    EXPECT_EQ(objectFrom(json)->createdAsDate(), std::nullopt) << json;

  // A cached value answers, as its own date (which setHasTime can change without the JSON).
  auto object = objectFrom(R"({"created":"2015-07-01T10:20:30Z"})");
  // Reading through created() first puts a JRCRDateTime in the cache, which createdAsDate then
  // consults.
  auto created = object->created();
  ASSERT_TRUE(created.hasValue());
  (*created)->setHasTime(false);
  // Once setHasTime(false) has changed the cached value, createdAsDate follows the cached value
  // rather than re-reading the JSON text.
  EXPECT_EQ(object->createdAsDate(), (*created)->date());
  EXPECT_NE(object->createdAsDate(), JRCRDateTime::dateWithRFC3339String("2015-07-01T10:20:30Z"));
}

// The child getter wraps the owner's nested dictionary itself, not a copy, and caches the wrapper.
// Writes in either direction are seen by the other.
TEST(JRCRAccessorsTest, ObjectPropertySharesTheOwnersSubDictionary) {
  auto owner = objectFrom(R"({"child":{"name":"a","extra":1}})");
  auto first = owner->child();
  ASSERT_TRUE(first.hasValue());
  // Repeated reads return the same cached child instance.
  EXPECT_EQ(owner->child().value(), first.value());  // the same instance
  // Equal dictionary pointers prove the child holds the owner's sub-dictionary itself.
  EXPECT_EQ((*first)->JSONObject(), owner->JSONValueForKey("child")->object());

  (*first)->setName("b");
  EXPECT_EQ(jsonText(owner->JSON()), R"({"child":{"extra":1,"name":"b"}})");
  // A change of the owner's JSON under the child's key is seen by the child.
  owner->JSONValueForKey("child")->object()->set("rank", Value("9"));
  // The child sees the string "9" the owner wrote, and its integer getter reads it as 9.
  EXPECT_EQ((*first)->rank(), 9);
}

// A child with no JSON of its own gets a new dictionary when assigned. That dictionary is placed
// in the owner under the key and also given to the child, so later child setters reach the owner's
// JSON.
TEST(JRCRAccessorsTest, SettingAnObjectWithoutJSONLinksItsNewDictionaryToTheOwner) {
  auto owner = TestObject::object();
  auto child = TestChild::object();
  owner->setChild(child);
  ASSERT_NE(child->JSONObject(), nullptr);
  EXPECT_EQ(child->JSONObject(), owner->JSONValueForKey("child")->object());
  child->setName("late");
  EXPECT_EQ(jsonText(owner->JSON()), R"({"child":{"name":"late"}})");
  // The getter hands back the very object that was assigned.
  EXPECT_EQ(owner->child().value(), child);

  owner->setChild(kJRCRNull);
  EXPECT_TRUE(owner->child().isNull());
  owner->setChild(JRCRAPIValue());
  EXPECT_TRUE(owner->child().isAbsent());
}

// An empty nested dictionary still counts as a value. The child wraps it, so a name set later
// lands inside the owner's "child" entry.
TEST(JRCRAccessorsTest, EmptyChildDictionaryIsHeldSoChangesReachTheOwner) {
  auto owner = objectFrom(R"({"child":{}})");
  auto child = owner->child();
  ASSERT_TRUE(child.hasValue());
  (*child)->setName("x");
  EXPECT_EQ(jsonText(owner->JSON()), R"({"child":{"name":"x"}})");
}

// The property's class is checked against the held object: its own class and subclasses are
// returned, while the base JRCRObject and an unrelated class give no value.
TEST(JRCRAccessorsTest, ClassPropertyHoldsAValueOnlyForItsClassAndSubclasses) {
  struct Case {
    const char* what;
    std::shared_ptr<JRCRObject> held;
    bool hasValue;
  };
  const Case cases[] = {
      {"its class", TestChild::object(), true},
      {"a subclass", TestSpecialChild::object(), true},
      {"the base class", JRCRObject::object(), false},
      {"an unrelated class", TestSibling::object(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto owner = TestObject::object();
    owner->setChild(c.held);
    const auto child = owner->child();
    EXPECT_EQ(child.hasValue(), c.hasValue);
    // For rejected classes value_or yields nullptr. Accepted ones come back as the same object,
    // cast to TestChild.
    EXPECT_EQ(child.value_or(nullptr), c.hasValue ? std::static_pointer_cast<TestChild>(c.held) : nullptr);
  }
}

// A string stored where an object is expected is returned raw through raw() and is not wrapped or
// cached.
TEST(JRCRAccessorsTest, ObjectPropertyHoldingAnotherKindIsHandedBackUncached) {
  auto owner = objectFrom(R"({"child":"text"})");
  auto child = owner->child();
  EXPECT_FALSE(child.hasValue());
  EXPECT_EQ(*child.raw().string(), "text");
}

// The getter returns the array object that was set, but the JSON was produced at set time. An
// element appended afterwards shows in the array and not in the owner's JSON.
TEST(JRCRAccessorsTest, ArrayGetterReturnsTheArraySetAndLaterAppendsDoNotChangeTheJSON) {
  auto owner = TestObject::object();
  auto tags = JRCRMakeArray({"a", "b"});
  owner->setTags(tags);
  EXPECT_EQ(owner->tags().value(), tags);
  tags->push_back("c");
  EXPECT_EQ(jsonText(owner->JSON()), R"({"tags":["a","b"]})");
}

TEST(JRCRAccessorsTest, ArrayElementsAreBuiltWithTheClassOfTheJSONKey) {
  // "children" is sent as "kids"; the element class is the one named for "kids".
  auto owner = objectFrom(R"({"kids":[{"name":"a"},{"name":"b"}],"stamps":["2015-07-01"],"counts":["5",6]})");
  // "children" is read from the "kids" key, and each element dictionary is wrapped with that key's
  // element class.
  auto children = owner->children();
  ASSERT_TRUE(children.hasValue());
  ASSERT_EQ((*children)->size(), 2u);
  // objectAs returns null when the element is not a TestChild, so the following assertion also
  // checks the element's type.
  auto first = (**children)[0].objectAs<TestChild>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->objectClass(), &TestChild::staticClass());
  EXPECT_EQ(owner->children().value(), children.value());  // cached

  // Elements share the owner's dictionaries.
  first->setName("z");
  // Renaming the first element changes the first string in the owner's "kids" array, so elements
  // wrap the owner's dictionaries.
  EXPECT_EQ(owner->JSONValueForKey("kids")->array()->at(0).object()->find("name")->string()[0], "z");

  auto stamps = owner->stamps();
  ASSERT_TRUE(stamps.hasValue());
  // Elements of a date-time array are parsed into JRCRDateTime objects.
  EXPECT_NE((**stamps)[0].dateTime(), nullptr);
  auto counts = owner->counts();
  // In a number array, the numeric string "5" is converted to 5, and the number 6 stays as it is.
  EXPECT_EQ(*(**counts)[0].json(), Value(5));
  EXPECT_EQ(*(**counts)[1].json(), Value(6));

  // An array holding something else is handed back as stored.
  EXPECT_EQ(*objectFrom(R"({"tags":"x"})")->tags().raw().string(), "x");
}

// An untyped property wraps a dictionary as a plain JRCRObject and caches it, while a scalar is
// stored and returned as it is.
TEST(JRCRAccessorsTest, UntypedPropertyBuildsObjectsAndKeepsScalars) {
  auto owner = objectFrom(R"({"extra":{"a":1}})");
  auto extra = owner->extra();
  ASSERT_NE(extra.raw().object(), nullptr);
  EXPECT_EQ(&(*extra.raw().object())->objectClass(), &JRCRObject::staticClass());
  // Equal raw pointers on the second read show the built object was cached.
  EXPECT_EQ(owner->extra().raw().object()->get(), extra.raw().object()->get());

  owner->setExtra("plain");
  EXPECT_EQ(*owner->extra().raw().string(), "plain");
  owner->setExtra(JRCRAPIValue());
  EXPECT_TRUE(owner->extra().isAbsent());
}

// Each case gives a method name and the JSON key and setter flag that resolution should find on
// TestObject, or nullptr where no accessor should exist.
TEST(JRCRAccessorsTest, MethodNamesResolveAsTheRuntimeReadsThem) {
  const JRCRClass& cls = TestObject::staticClass();
  struct Case {
    const char* method;
    const char* key;  // nullptr: no accessor
    bool isSetter;
  } cases[] = {
      {"setTitle:", "title", true},
      {"xyzTitle:", "title", true},  // the first three characters are not examined
      {"Title", "title", false},
      {"title", "title", false},
      {"isDone", "done", false},     // the custom getter name
      {"done", "done", false},       // and the property's own name
      {"setDone:", "done", true},
      {"identifier", "id", false},
      {"local", nullptr, false},     // not dynamic
      {"small", nullptr, false},     // 32-bit integers have no row
      {"nothing", nullptr, false},
      {"tITLE", nullptr, false},     // only the first letter ignores case
      {"set:", nullptr, true},
  };
  for (const auto& c : cases) {
    // accessorForMethod returns nullptr when the name matches no dynamic property row of the
    // class.
    const JRCRAccessor* accessor = JRCRRuntimeCommon::accessorForMethod(c.method, cls);
    if (c.key == nullptr) {
      EXPECT_EQ(accessor, nullptr) << c.method;
      continue;
    }
    ASSERT_NE(accessor, nullptr) << c.method;
    EXPECT_EQ(accessor->jsonKey, c.key) << c.method;
    EXPECT_EQ(accessor->isSetter, c.isSetter) << c.method;
    // Every resolved accessor reports TestObject as the class that declares it.
    EXPECT_EQ(accessor->declaringClass, &cls) << c.method;
  }
}

// An inherited property is looked up through the subclass but resolves to the accessor installed
// on the declaring class. Nothing is installed on the subclass itself.
TEST(JRCRAccessorsTest, AccessorsAreInstalledOnceOnTheDeclaringClassAndReachedFromSubclasses) {
  const JRCRAccessor* fromSubclass = JRCRRuntimeCommon::accessorForMethod("score", TestSubObject::staticClass());
  const JRCRAccessor* fromClass = JRCRRuntimeCommon::accessorForMethod("score", TestObject::staticClass());
  ASSERT_NE(fromSubclass, nullptr);
  EXPECT_EQ(fromSubclass, fromClass);
  EXPECT_EQ(TestObject::staticClass().installedAccessor("score"), fromClass);
  EXPECT_EQ(TestSubObject::staticClass().installedAccessor("score"), nullptr);
  // The score accessor carries the signature string "d@:", as checked here.
  EXPECT_STREQ(fromClass->signature, "d@:");
}

// The subclass's merged map sends title to "headline" (see the merged-map test), yet "title" is
// written. The accessor uses the map of TestObject, which declares the property.
TEST(JRCRAccessorsTest, InheritedPropertyUsesTheKeyMapOfItsDeclaringClass) {
  auto object = TestSubObject::object();
  object->setTitle("t");       // declared by TestObject, whose map has no entry for it
  object->setSubtitle("s");
  EXPECT_EQ(jsonText(object->JSON()), R"({"subtitle":"s","title":"t"})");
}

// A dictionary under a key with no declared class is still built, as a plain JRCRObject.
TEST(JRCRAccessorsTest, NamedObjectOfAnUnknownClassIsBuiltAsJRCRObject) {
  auto owner = objectFrom(R"({"stranger":{"a":1}})");
  auto value = owner->valueForKey("stranger");
  ASSERT_NE(value.object(), nullptr);
  EXPECT_EQ(&(*value.object())->objectClass(), &JRCRObject::staticClass());
}

// Key-value access goes through the same rows as the typed accessors. It also takes a getter name
// ("isDone") as the key, follows dotted paths, and throws platform::Exception for unknown keys.
TEST(JRCRAccessorsTest, KeyValueAccessReachesEveryRow) {
  auto owner = objectFrom(R"({"count":"3","done":true,"title":"t","child":{"name":"n"}})");
  EXPECT_EQ(*owner->valueForKey("count").json(), Value(3));
  EXPECT_EQ(*owner->valueForKey("isDone").json(), Value(true));
  EXPECT_EQ(*owner->valueForKeyPath("child.name").string(), "n");
  // A path that continues through a string value yields none rather than throwing.
  EXPECT_TRUE(owner->valueForKeyPath("title.name").isNone());
  owner->setValueForKey(Value(9), "count");
  EXPECT_EQ(owner->count(), 9);
  owner->setValueForKey("u", "title");
  EXPECT_EQ(*owner->title(), "u");
  EXPECT_THROW(owner->valueForKey("nothing"), platform::Exception);
  EXPECT_THROW(owner->setValueForKey(Value(1), "nothing"), platform::Exception);
}

// requireAccessor fails an assertion both for an undeclared name and for a declared property of
// another kind. The scoped guard makes assertions throw so the test can catch them.
TEST(JRCRAccessorsTest, TypedAccessorOfAnUndeclaredPropertyIsAProgrammingError) {
  platform::ScopedThrowingAssertions throwing;
  EXPECT_THROW(JRCRRuntimeCommon::requireAccessor("nothing", TestObject::staticClass(),
                                                  JRCRDynamicImpInfo::String, false),
               platform::AssertionFailure);
  EXPECT_THROW(JRCRRuntimeCommon::requireAccessor("title", TestObject::staticClass(),
                                                  JRCRDynamicImpInfo::SignedInteger, false),
               platform::AssertionFailure);
}

// A class's merged map holds the entries of its whole superclass chain, and the subclass's own
// entry wins on conflict. The map is built once per class and the same reference is returned each
// time.
TEST(JRCRAccessorsTest, MergedMapsJoinTheChainWithTheNearerClassWinning) {
  const auto& keys = JRCRRuntimeCommon::propertyToJSONKeyMapForClass(TestSubObject::staticClass());
  EXPECT_EQ(keys.at("identifier"), "id");
  EXPECT_EQ(keys.at("title"), "headline");
  EXPECT_EQ(&keys, &JRCRRuntimeCommon::propertyToJSONKeyMapForClass(TestSubObject::staticClass()));
  EXPECT_TRUE(JRCRRuntimeCommon::propertyToJSONKeyMapForClass(JRCRObject::staticClass()).empty());
}

// objectFromJSON with no class keeps a string. With the number class it parses "12" to a number.
// Neither is cacheable. Date-time and object results are built objects, so they are reported
// cacheable.
TEST(JRCRAccessorsTest, ConversionsFollowTheirTables) {
  bool cacheable = false;
  auto text = JRCRRuntimeCommon::objectFromJSON(Value("x"), nullptr, nullptr, &cacheable);
  EXPECT_EQ(*text.string(), "x");
  EXPECT_FALSE(cacheable);
  auto number = JRCRRuntimeCommon::objectFromJSON(Value("12"), &JRCRNumberClass(), nullptr, &cacheable);
  EXPECT_EQ(*number.json(), Value(12));
  EXPECT_FALSE(cacheable);
  auto date = JRCRRuntimeCommon::objectFromJSON(Value("2015-07-01"), &JRCRDateTimeClass(), nullptr, &cacheable);
  EXPECT_NE(date.dateTime(), nullptr);
  EXPECT_TRUE(cacheable);
  auto object = JRCRRuntimeCommon::objectFromJSON(jsonValue(R"({"a":1})"), &JRCRRootClass(), nullptr, &cacheable);
  EXPECT_EQ(&(*object.object())->objectClass(), &JRCRObject::staticClass());
  EXPECT_TRUE(cacheable);

  // jsonFromAPIObject converts a mixed array element by element, writing the date-time as its RFC
  // 3339 text.
  auto back = JRCRRuntimeCommon::jsonFromAPIObject(JRCRMakeArray({"a", JRCRDateTime::dateTimeWithRFC3339String("2015-07-01")}),
                                                   nullptr, &cacheable);
  EXPECT_EQ(jsonText(*back), R"(["a","2015-07-01"])");
  EXPECT_TRUE(cacheable);
  // An empty JRCRAPIValue converts to no JSON at all rather than to null.
  EXPECT_FALSE(JRCRRuntimeCommon::jsonFromAPIObject(JRCRAPIValue(), nullptr, &cacheable).has_value());
}

}  // namespace
