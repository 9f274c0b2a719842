/*
 * Tests archiving objects to binary keyed-archive property lists and reading them back. They cover
 * round trips of registered classes and plain values, the layout other readers see, sharing of
 * repeated objects, and refusal of classes outside an allowed list. They also cover damaged,
 * cyclic, deep or exploding archives, each with the error code the decoder must report. Each
 * test's fixture first registers encode and decode functions per class name, and `archive` turns a
 * root object into bytes. Tests that need raw structure edit the `PropertyList` form through
 * `readPropertyList` and `writePropertyList`.
 */
#include "platform/base/keyed_archive.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

using test_support::runProcess;
using test_support::TempFolder;

// Plain coordinate pair; its decoder yields null unless both "lat" and "lon" are present.
struct TestLocation {
  double latitude = 0;
  double longitude = 0;
};

// Shaped like the widget's entries: every field may be absent.
struct TestEntry {
  std::optional<std::string> accountId;
  std::optional<Date> dueDate;
  std::shared_ptr<TestLocation> location;
  std::optional<std::string> locationName;
  std::optional<std::string> nodeId;
};

// Linked node whose `next` may point back at itself, used for sharing and cycle tests.
struct TestNode {
  std::string name;
  std::shared_ptr<TestNode> next;
  std::int64_t count = 0;
  bool flag = false;
};

// Runs before every test, so every test starts with these three class names bound to these
// functions.
void registerTestClasses() {
  registerArchivableClass<TestLocation>(
      "TestLocation",
      [](const TestLocation& location, KeyedEncoder& encoder) {
        encoder.encodeDouble(location.latitude, "lat");
        encoder.encodeDouble(location.longitude, "lon");
      },
      [](KeyedDecoder& decoder) -> std::shared_ptr<TestLocation> {
        auto latitude = decoder.decodeDoubleForKey("lat");
        auto longitude = decoder.decodeDoubleForKey("lon");
        // A missing coordinate makes the whole object decode as null rather than defaulting to
        // zero.
        if (!latitude || !longitude) return nullptr;
        return std::make_shared<TestLocation>(TestLocation{*latitude, *longitude});
      });
  registerArchivableClass<TestEntry>(
      "TestEntry",
      [](const TestEntry& entry, KeyedEncoder& encoder) {
        encoder.encodeString(entry.accountId, "vellTodayAccountId");
        // An absent field is still encoded under its key, as a reference to "$null" (UID 0 in the
        // plistlib output below), so a reader sees every key.
        encoder.encodeObject(entry.dueDate ? std::optional<ArchiveObject>(*entry.dueDate) : std::nullopt, "vellTodayDueDate");
        encoder.encodeObject(entry.location ? std::optional(ArchiveObject::object(entry.location)) : std::nullopt,
                             "vellTodayLocation");
        encoder.encodeString(entry.locationName, "vellTodayLocationName");
        encoder.encodeString(entry.nodeId, "vellTodayNodeId");
      },
      [](KeyedDecoder& decoder) {
        auto entry = std::make_shared<TestEntry>();
        entry->accountId = decoder.decodeStringForKey("vellTodayAccountId");
        entry->dueDate = decoder.decodeDateForKey("vellTodayDueDate");
        // Asking for the class by name means a location decoded as some other class comes back as
        // null.
        entry->location = decoder.decodeObjectOfClass<TestLocation>("TestLocation", "vellTodayLocation");
        entry->locationName = decoder.decodeStringForKey("vellTodayLocationName");
        entry->nodeId = decoder.decodeStringForKey("vellTodayNodeId");
        return entry;
      });
  registerArchivableClass<TestNode>(
      "TestNode",
      [](const TestNode& node, KeyedEncoder& encoder) {
        encoder.encodeString(node.name, "name");
        encoder.encodeObject(node.next ? std::optional(ArchiveObject::object(node.next)) : std::nullopt, "next");
        encoder.encodeInt64(node.count, "count");
        encoder.encodeBool(node.flag, "flag");
      },
      [](KeyedDecoder& decoder) {
        auto node = std::make_shared<TestNode>();
        // Missing scalars fall back to defaults; `count` uses -1 so a lost value is told apart
        // from a real zero.
        node->name = decoder.decodeStringForKey("name").value_or("");
        node->next = decoder.decodeObjectOfClass<TestNode>("TestNode", "next");
        node->count = decoder.decodeInt64ForKey("count").value_or(-1);
        node->flag = decoder.decodeBoolForKey("flag").value_or(false);
        return node;
      });
}

class KeyedArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { registerTestClasses(); }
};

// Records a non-fatal failure and returns empty bytes when encoding fails, so later decoding then
// fails visibly too.
Bytes archive(const ArchiveObject& root) {
  auto data = archivedData(root);
  EXPECT_TRUE(data) << data.error().description();
  return data ? *data : Bytes{};
}

TEST_F(KeyedArchiveTest, EntriesWithAbsentFieldsRoundTripInOrder) {
  auto dated = std::make_shared<TestEntry>();
  // The half second checks that fractional seconds survive the round trip exactly.
  dated->dueDate = Date::fromSecondsSince1970(1700000000.5);
  auto placed = std::make_shared<TestEntry>();
  placed->location = std::make_shared<TestLocation>(TestLocation{52.5, 13.4});
  placed->locationName = "Berlin";
  const Bytes data = archive(ArchiveObject(ArchiveObject::Array{ArchiveObject::object(dated), ArchiveObject::object(placed)}));

  // Both the container and the element class must be in the allowed list for the decode to
  // succeed.
  auto root = unarchivedObject(data, {"NSArray", "TestEntry"});
  ASSERT_TRUE(root) << root.error().description();
  ASSERT_TRUE(root->asArray());
  ASSERT_EQ(root->asArray()->size(), 2u);
  auto first = (*root->asArray())[0].as<TestEntry>();
  auto second = (*root->asArray())[1].as<TestEntry>();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->dueDate, Date::fromSecondsSince1970(1700000000.5));
  EXPECT_EQ(first->accountId, std::nullopt);
  EXPECT_EQ(first->location, nullptr);
  EXPECT_EQ(first->locationName, std::nullopt);
  EXPECT_EQ(first->nodeId, std::nullopt);
  EXPECT_EQ(second->dueDate, std::nullopt);
  ASSERT_TRUE(second->location);
  EXPECT_EQ(second->location->latitude, 52.5);
  EXPECT_EQ(second->location->longitude, 13.4);
  EXPECT_EQ(second->locationName, "Berlin");
  // The decoded element keeps the class name it was archived under.
  EXPECT_EQ((*root->asArray())[0].className(), "TestEntry");
}

TEST_F(KeyedArchiveTest, PythonPlistlibReadsTheArchive) {
  auto entry = std::make_shared<TestEntry>();
  entry->accountId = "acc";
  // The archive stores time relative to a point 978307200 seconds after 1970, so this date is
  // written as NS.time 100.0.
  entry->dueDate = Date::fromSecondsSince1970(978307200.0 + 100);
  const Bytes data = archive(ArchiveObject(ArchiveObject::Array{ArchiveObject("hello"), ArchiveObject(42), ArchiveObject(true),
                                                                ArchiveObject(1.5), ArchiveObject(Bytes{1, 2}),
                                                                ArchiveObject::object(entry)}));
  TempFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder / "archive", data));
  // Prints the archive header and then each entry of "$objects" as JSON. UIDs become {"UID": n}
  // and bytes become hex so the output can be compared as text.
  const std::string script = R"(
import json, plistlib, sys
def plain(v):
    if isinstance(v, plistlib.UID): return {'UID': v.data}
    if isinstance(v, bytes): return v.hex()
    if isinstance(v, dict): return {k: plain(x) for k, x in v.items()}
    if isinstance(v, list): return [plain(x) for x in v]
    return v
a = plistlib.load(open(sys.argv[1], 'rb'), fmt=plistlib.FMT_BINARY)
print(a['$archiver'], a['$version'], json.dumps(plain(a['$top'])))
for o in a['$objects']: print(json.dumps(plain(o), sort_keys=True))
)";
  auto result = runProcess({"python3", "-c", script, (folder / "archive").string()});
  // Exit code 127 is the shell's "command not found", so a machine without python3 skips rather
  // than fails.
  if (result.exitCode == 127) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(result.exitCode, 0);
  // Objects are numbered depth first: the array at 1, its six elements at 2 to 7, the entry's
  // strings and date after them. Each class record is written after the contents of the first
  // object that uses it, which puts the date class at 10, the entry class at 11 and the array
  // class at 12.
  EXPECT_EQ(result.output, R"(NSKeyedArchiver 100000 {"root": {"UID": 1}}
"$null"
{"$class": {"UID": 12}, "NS.objects": [{"UID": 2}, {"UID": 3}, {"UID": 4}, {"UID": 5}, {"UID": 6}, {"UID": 7}]}
"hello"
42
true
1.5
"0102"
{"$class": {"UID": 11}, "vellTodayAccountId": {"UID": 8}, "vellTodayDueDate": {"UID": 9}, "vellTodayLocation": {"UID": 0}, "vellTodayLocationName": {"UID": 0}, "vellTodayNodeId": {"UID": 0}}
"acc"
{"$class": {"UID": 10}, "NS.time": 100.0}
{"$classes": ["NSDate", "NSObject"], "$classname": "NSDate"}
{"$classes": ["TestEntry", "NSObject"], "$classname": "TestEntry"}
{"$classes": ["NSArray", "NSObject"], "$classname": "NSArray"}
)");
}

TEST_F(KeyedArchiveTest, SharedObjectsAreWrittenOnceAndDecodeToOneObject) {
  // Same node twice in one array: it must be written once and both slots must refer to it.
  auto node = std::make_shared<TestNode>(TestNode{"shared", nullptr, 7, true});
  const Bytes data = archive(ArchiveObject(ArchiveObject::Array{ArchiveObject::object(node), ArchiveObject::object(node)}));
  auto plist = readPropertyList(data);
  ASSERT_TRUE(plist);
  // $null, the array, the node, its name, the node's class, the array's class
  EXPECT_EQ(plist->find("$objects")->asArray()->size(), 6u);

  auto root = unarchivedObject(data, {"NSArray", "TestNode"});
  ASSERT_TRUE(root) << root.error().description();
  const auto& elements = *root->asArray();
  ASSERT_EQ(elements.size(), 2u);
  // Both elements decode to the same pointer, not two equal copies.
  EXPECT_EQ(elements[0].as<TestNode>(), elements[1].as<TestNode>());
  EXPECT_EQ(elements[0].as<TestNode>()->name, "shared");
  EXPECT_EQ(elements[0].as<TestNode>()->count, 7);
  EXPECT_TRUE(elements[0].as<TestNode>()->flag);
}

// An encode function that makes its inner objects for the moment: each is freed before the next
// is made, so the next may get the same address, and must not be taken for the first.
struct TransientPair {
  double first = 0;
  double second = 0;
};

// Object b must decode with latitude 2, not as a reference to a with latitude 1.
TEST_F(KeyedArchiveTest, ObjectsMadeWhileEncodingAreNotTakenForEachOther) {
  registerArchivableClass<TransientPair>(
      "TransientPair",
      [](const TransientPair& pair, KeyedEncoder& encoder) {
        // The temporary location is owned only by the ArchiveObject passed in.
        encoder.encodeObject(ArchiveObject::object(std::make_shared<TestLocation>(TestLocation{pair.first, 0})), "a");
        encoder.encodeObject(ArchiveObject::object(std::make_shared<TestLocation>(TestLocation{pair.second, 0})), "b");
      },
      [](KeyedDecoder& decoder) -> std::shared_ptr<TransientPair> {
        auto a = decoder.decodeObjectOfClass<TestLocation>("TestLocation", "a");
        auto b = decoder.decodeObjectOfClass<TestLocation>("TestLocation", "b");
        if (!a || !b) return nullptr;
        return std::make_shared<TransientPair>(TransientPair{a->latitude, b->latitude});
      });
  // The allowed list must name the inner class too, since each pair contains two TestLocation
  // objects.
  auto root = unarchivedObject(archive(ArchiveObject::object(std::make_shared<TransientPair>(TransientPair{1, 2}))),
                               {"TransientPair", "TestLocation"});
  ASSERT_TRUE(root) << root.error().description();
  EXPECT_EQ(root->as<TransientPair>()->first, 1);
  EXPECT_EQ(root->as<TransientPair>()->second, 2);
}

TEST_F(KeyedArchiveTest, CollectionsOfPlainValuesRoundTrip) {
  // A key starting with "$" checks that user keys are not confused with the archive's own "$"
  // keys.
  ArchiveObject::Dictionary dictionary{
      {"number", ArchiveObject(1)},
      {"list", ArchiveObject(ArchiveObject::Array{ArchiveObject("x"), ArchiveObject(2.5), ArchiveObject(false)})},
      {"when", ArchiveObject(Date::fromSecondsSince1970(0))},
      {"$dollar", ArchiveObject(Bytes{9})},
  };
  const Bytes data = archive(ArchiveObject(dictionary));
  // NSDate must be listed because of the "when" entry; the next decode drops it and fails.
  auto root = unarchivedObject(data, {"NSDictionary", "NSArray", "NSString", "NSNumber", "NSDate", "NSData"});
  ASSERT_TRUE(root) << root.error().description();
  EXPECT_EQ(*root, ArchiveObject(dictionary));

  // The allowed classes cover the contents too.
  auto withoutDates = unarchivedObject(data, {"NSDictionary", "NSArray", "NSString", "NSNumber", "NSData"});
  ASSERT_FALSE(withoutDates);
  EXPECT_EQ(withoutDates.error().code(), kKeyedArchiveClassNotAllowedError);
}

TEST_F(KeyedArchiveTest, ClassesThatAreNotAllowedYieldNothing) {
  auto entry = std::make_shared<TestEntry>();
  entry->nodeId = "n";
  const Bytes data = archive(ArchiveObject(ArchiveObject::Array{ArchiveObject::object(entry)}));
  // The empty list refuses even the root, and a registered but unlisted class does not stand in
  // for the one that is needed.
  const std::vector<std::vector<std::string>> refused = {
      {"NSArray"},                                    // the entry's class is missing
      {"TestEntry"},                                  // the array's class is missing
      {"NSArray", "TestNode"},                        // another registered class
      {},
  };
  for (const auto& allowed : refused) {
    auto root = unarchivedObject(data, allowed);
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().domain(), kKeyedArchiveErrorDomain);
    EXPECT_EQ(root.error().code(), kKeyedArchiveClassNotAllowedError);
  }
  // A plain string root is checked against the list as NSString, so allowing only NSArray refuses
  // it.
  auto text = unarchivedObject(archive(ArchiveObject("plain")), {"NSArray"});
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code(), kKeyedArchiveClassNotAllowedError);
  EXPECT_TRUE(unarchivedObject(archive(ArchiveObject("plain")), {"NSString"}));
}

TEST_F(KeyedArchiveTest, AnUnregisteredObjectCannotBeArchived) {
  struct Unregistered {};
  // A type with no registered functions fails at encode time with the encode error code.
  auto data = archivedData(ArchiveObject::object(std::make_shared<Unregistered>()));
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().code(), kKeyedArchiveEncodeError);
}

TEST_F(KeyedArchiveTest, ACycleIsWrittenAsAReferenceButDoesNotDecode) {
  auto node = std::make_shared<TestNode>(TestNode{"loop", nullptr, 1, false});
  // Makes the node refer to itself so that encoding must stop at an object already being written.
  node->next = node;
  const Bytes data = archive(ArchiveObject::object(node));
  // Breaks the shared_ptr cycle so the node is freed when the test ends.
  node->next.reset();
  auto plist = readPropertyList(data);
  ASSERT_TRUE(plist);
  // The node is object 1, so its "next" holds UID 1, a reference to itself.
  EXPECT_EQ(*(*plist->find("$objects")->asArray())[1].find("next"), PropertyList(PropertyList::Uid{1}));

  // A reference back to an object still being decoded is reported as corrupt rather than followed.
  auto root = unarchivedObject(data, {"TestNode"});
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().code(), kKeyedArchiveCorruptError);
}

// Damaged archives made by editing a good one.
struct Damage {
  // Label printed with any failure so the broken case can be identified.
  const char* name;
  // Edits the archive dictionary and, separately, a copy of its "$objects" array.
  std::function<void(PropertyList::Dictionary& archive, PropertyList::Array& objects)> apply;
  // Error code the decoder must report for this damage.
  std::int64_t code;
};

TEST_F(KeyedArchiveTest, DamagedArchivesYieldNothing) {
  // Two nodes, each with a name string, give the object layout listed below.
  auto node = std::make_shared<TestNode>(TestNode{"n", std::make_shared<TestNode>(TestNode{"m", nullptr, 2, true}), 1, false});
  const Bytes good = archive(ArchiveObject(ArchiveObject::Array{ArchiveObject::object(node)}));
  ASSERT_TRUE(unarchivedObject(good, {"NSArray", "TestNode"}));
  // $objects: 0 $null, 1 array, 2 node n, 3 "n", 4 node m, 5 "m", 6 TestNode class, 7 NSArray class
  using Uid = PropertyList::Uid;
  auto set = [](PropertyList& object, const char* key, PropertyList value) {
    object.asDictionary()->insert_or_assign(key, std::move(value));
  };
  // Wrong plist types under a known key give a type mismatch. References that resolve to an
  // unlisted class give "not allowed". Broken structure, such as bad indices, missing fields,
  // self-containment, or a wrong header or version, gives corrupt.
  const Damage damages[] = {
      {"CountIsAReference", [&](auto&, auto& o) { set(o[2], "count", PropertyList(Uid{3})); }, kKeyedArchiveTypeMismatchError},
      {"FlagIsAString", [&](auto&, auto& o) { set(o[2], "flag", PropertyList("yes")); }, kKeyedArchiveTypeMismatchError},
      {"NameIsInline", [&](auto&, auto& o) { set(o[2], "name", PropertyList(5)); }, kKeyedArchiveTypeMismatchError},
      {"NameIsANumber", [&](auto&, auto& o) { o[3] = PropertyList(5); }, kKeyedArchiveClassNotAllowedError},
      {"NextIsAString", [&](auto&, auto& o) { set(o[2], "next", PropertyList(Uid{3})); }, kKeyedArchiveClassNotAllowedError},
      {"ReferenceOutOfRange", [&](auto&, auto& o) { set(o[2], "next", PropertyList(Uid{99})); }, kKeyedArchiveCorruptError},
      {"ClassOutOfRange", [&](auto&, auto& o) { set(o[2], "$class", PropertyList(Uid{99})); }, kKeyedArchiveCorruptError},
      {"ClassWithoutName", [&](auto&, auto& o) { o[6] = PropertyList(PropertyList::Dictionary{}); }, kKeyedArchiveCorruptError},
      {"ClassIsNotADictionary", [&](auto&, auto& o) { o[6] = PropertyList("TestNode"); }, kKeyedArchiveCorruptError},
      {"UnregisteredClass",
       [&](auto&, auto& o) { set(o[6], "$classname", PropertyList("Evil")); }, kKeyedArchiveClassNotAllowedError},
      {"ArrayWithoutElements", [&](auto&, auto& o) { o[1].asDictionary()->erase("NS.objects"); }, kKeyedArchiveCorruptError},
      {"ArrayElementInline", [&](auto&, auto& o) { set(o[1], "NS.objects", PropertyList(PropertyList::Array{PropertyList(1)})); },
       kKeyedArchiveCorruptError},
      {"ArrayHoldsNull",
       [&](auto&, auto& o) { set(o[1], "NS.objects", PropertyList(PropertyList::Array{PropertyList(Uid{0})})); },
       kKeyedArchiveCorruptError},
      {"ArrayHoldsItself",
       [&](auto&, auto& o) { set(o[1], "NS.objects", PropertyList(PropertyList::Array{PropertyList(Uid{1})})); },
       kKeyedArchiveCorruptError},
      {"ObjectIsAUid", [&](auto&, auto& o) { o[4] = PropertyList(Uid{2}); }, kKeyedArchiveCorruptError},
      {"RootIsNull", [&](auto& a, auto&) { set(a.at("$top"), "root", PropertyList(Uid{0})); }, kKeyedArchiveCorruptError},
      {"NoRoot", [&](auto& a, auto&) { a.at("$top") = PropertyList(); }, kKeyedArchiveCorruptError},
      {"RootIsNotAReference", [&](auto& a, auto&) { set(a.at("$top"), "root", PropertyList(1)); },
       kKeyedArchiveTypeMismatchError},
      {"OtherArchiver", [&](auto& a, auto&) { a.at("$archiver") = PropertyList("Other"); }, kKeyedArchiveCorruptError},
      {"OtherVersion", [&](auto& a, auto&) { a.at("$version") = PropertyList(99); }, kKeyedArchiveCorruptError},
      {"NoObjects", [&](auto& a, auto&) { a.erase("$objects"); }, kKeyedArchiveCorruptError},
  };
  for (const auto& damage : damages) {
    // Each case starts from a fresh parse of the good bytes, so damages never add up.
    auto plist = readPropertyList(good);
    ASSERT_TRUE(plist);
    auto& dictionary = *plist->asDictionary();
    // Copied out so the lambda can edit objects and the dictionary at the same time.
    PropertyList objects = dictionary.at("$objects");
    damage.apply(dictionary, *objects.asArray());
    // Put the edited array back, except when the damage removed "$objects" on purpose.
    if (dictionary.contains("$objects")) dictionary.at("$objects") = objects;
    auto bytes = writePropertyList(*plist, PropertyListFormat::Binary);
    ASSERT_TRUE(bytes);
    auto root = unarchivedObject(*bytes, {"NSArray", "TestNode"});
    ASSERT_FALSE(root) << damage.name;
    EXPECT_EQ(root.error().domain(), kKeyedArchiveErrorDomain) << damage.name;
    EXPECT_EQ(root.error().code(), damage.code) << damage.name << ": " << root.error().description();
  }

  // Bytes that are not a property list at all are also reported as corrupt, with the parse error
  // attached as the underlying error.
  auto notAPlist = unarchivedObject(bytesFromString("not an archive"), {"NSArray"});
  ASSERT_FALSE(notAPlist);
  EXPECT_EQ(notAPlist.error().code(), kKeyedArchiveCorruptError);
  EXPECT_NE(notAPlist.error().underlyingError(), nullptr);
}

// An archive of `levels` arrays, each referring to the next `width` times, ending in a string.
Bytes nestedArrays(std::size_t levels, std::size_t width) {
  using Uid = PropertyList::Uid;
  // Object 0 is "$null". Array i sits at index i+1 and refers to index i+2, so the last array
  // points at "leaf" at levels+1 and the class sits at levels+2. For example, levels 2 gives
  // [$null, arr→2, arr→3, "leaf", class].
  PropertyList::Array objects{PropertyList("$null")};
  const std::uint64_t classIndex = levels + 2;
  for (std::size_t i = 0; i < levels; ++i) {
    // Width copies of the same reference, so each level doubles the decoded size when width is 2.
    PropertyList::Array references(width, PropertyList(Uid{i + 2}));
    objects.push_back(PropertyList(PropertyList::Dictionary{{"NS.objects", PropertyList(references)},
                                                            {"$class", PropertyList(Uid{classIndex})}}));
  }
  objects.push_back(PropertyList("leaf"));
  // The class record lists only "NSArray" in "$classes".
  objects.push_back(PropertyList(PropertyList::Dictionary{{"$classname", PropertyList("NSArray")},
                                                          {"$classes", PropertyList(PropertyList::Array{PropertyList("NSArray")})}}));
  PropertyList archive(PropertyList::Dictionary{
      {"$archiver", PropertyList("NSKeyedArchiver")},
      {"$version", PropertyList(100000)},
      {"$objects", PropertyList(objects)},
      {"$top", PropertyList(PropertyList::Dictionary{{"root", PropertyList(Uid{1})}})},
  });
  return *writePropertyList(archive, PropertyListFormat::Binary);
}

TEST_F(KeyedArchiveTest, NestingAndExpansionAreBounded) {
  // Fifty levels stays within the depth limit.
  EXPECT_TRUE(unarchivedObject(nestedArrays(50, 1), {"NSArray", "NSString"}));

  // Ten levels past the limit must fail with the depth error.
  auto deep = unarchivedObject(nestedArrays(kKeyedArchiveMaxDepth + 10, 1), {"NSArray", "NSString"});
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().code(), kKeyedArchiveTooDeepError);

  // 2^40 strings once every shared reference is copied into place.
  auto bomb = unarchivedObject(nestedArrays(40, 2), {"NSArray", "NSString"});
  ASSERT_FALSE(bomb);
  EXPECT_EQ(bomb.error().code(), kKeyedArchiveCorruptError);

  // The encoder also enforces the depth limit, so an over-deep tree fails with the encode error.
  ArchiveObject tooDeep("leaf");
  for (std::size_t i = 0; i < kKeyedArchiveMaxDepth + 10; ++i) tooDeep = ArchiveObject(ArchiveObject::Array{tooDeep});
  auto written = archivedData(tooDeep);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code(), kKeyedArchiveEncodeError);
}

TEST_F(KeyedArchiveTest, MutableCollectionClassesCountAsTheirImmutableOnes) {
  using Uid = PropertyList::Uid;
  // The class record has "$classname" but no "$classes"; that is enough, whereas the damage cases
  // show an empty class record is corrupt.
  PropertyList archive(PropertyList::Dictionary{
      {"$archiver", PropertyList("NSKeyedArchiver")},
      {"$version", PropertyList(100000)},
      {"$objects", PropertyList(PropertyList::Array{
                       PropertyList("$null"),
                       PropertyList(PropertyList::Dictionary{{"NS.objects", PropertyList(PropertyList::Array{PropertyList(Uid{2})})},
                                                             {"$class", PropertyList(Uid{3})}}),
                       PropertyList("x"),
                       PropertyList(PropertyList::Dictionary{{"$classname", PropertyList("NSMutableArray")}}),
                   })},
      {"$top", PropertyList(PropertyList::Dictionary{{"root", PropertyList(Uid{1})}})},
  });
  auto bytes = writePropertyList(archive, PropertyListFormat::Binary);
  auto root = unarchivedObject(*bytes, {"NSArray", "NSString"});
  ASSERT_TRUE(root) << root.error().description();
  EXPECT_EQ(*root, ArchiveObject(ArchiveObject::Array{ArchiveObject("x")}));
  // Without NSArray allowed, NSMutableArray is refused too.
  EXPECT_FALSE(unarchivedObject(*bytes, {"NSString"}));
}

// Elevations per control state, as a button archives them.
struct TestStates {
  // Ordered map from state number to value.
  std::map<std::int64_t, double> values;
};

void registerTestStates() {
  registerArchivableClass<TestStates>(
      "TestStates",
      [](const TestStates& states, KeyedEncoder& encoder) {
        // Converts to the archive's integer-keyed dictionary so the keys are written as numbers.
        ArchiveObject::IntegerKeyedDictionary values;
        for (const auto& [state, value] : states.values) values.emplace(state, ArchiveObject(value));
        encoder.encodeObject(ArchiveObject(std::move(values)), "values");
      },
      [](KeyedDecoder& decoder) -> std::shared_ptr<TestStates> {
        // Only numbers are allowed as values; any other value class makes the decode fail.
        auto values = decoder.decodeIntegerKeyedDictionaryForKey("values", {kArchiveNumberClass});
        if (!values) return nullptr;
        auto states = std::make_shared<TestStates>();
        for (const auto& [state, value] : *values) {
          // A value that is not a real number makes the whole object decode as null.
          if (!value.asReal()) return nullptr;
          states->values[state] = *value.asReal();
        }
        return states;
      });
}

TEST_F(KeyedArchiveTest, DictionariesWithIntegerKeysRoundTripWithNumbersAsKeys) {
  // Values of mixed kinds, with a string among the numbers, all have to round trip unchanged.
  ArchiveObject::IntegerKeyedDictionary byState{{0, ArchiveObject(2.0)}, {2, ArchiveObject(0.0)}, {-4, ArchiveObject("x")}};
  const Bytes data = archive(ArchiveObject(byState));
  auto root = unarchivedObject(data, {"NSDictionary", "NSNumber", "NSString"});
  ASSERT_TRUE(root) << root.error().description();
  EXPECT_EQ(*root, ArchiveObject(byState));
  EXPECT_EQ(root->className(), kArchiveDictionaryClass);

  // Other readers see the keys as plain integers in "NS.keys".
  auto plist = readPropertyList(data);
  ASSERT_TRUE(plist);
  const auto& objects = *plist->find("$objects")->asArray();
  // Follows "$top" → "root" to the dictionary object and takes its key references.
  const PropertyList* keys = objects[plist->find("$top")->find("root")->asUid()->value].find("NS.keys");
  ASSERT_TRUE(keys && keys->asArray());
  std::vector<std::int64_t> written;
  for (const auto& key : *keys->asArray()) written.push_back(*objects[key.asUid()->value].asInteger());
  // Keys given as 0, 2, -4 are written in ascending order.
  EXPECT_EQ(written, (std::vector<std::int64_t>{-4, 0, 2}));

  // Integer keys are numbers: without NSNumber allowed they are refused.
  auto noNumbers = unarchivedObject(archive(ArchiveObject(ArchiveObject::IntegerKeyedDictionary{{1, ArchiveObject("v")}})),
                                    {"NSDictionary", "NSString"});
  // The keys count as NSNumber for the allowed-class check.
  ASSERT_FALSE(noNumbers);
  EXPECT_EQ(noNumbers.error().code(), kKeyedArchiveClassNotAllowedError);
}

TEST_F(KeyedArchiveTest, DictionariesWithKeysOfMixedOrOtherKindsAreRefused) {
  using Uid = PropertyList::Uid;
  // $objects: 0 $null, 1 dictionary, 2 class, 3 and 4 the keys, 5 a value.
  auto dictionaryWithKeys = [](PropertyList first, PropertyList second) {
    // Builds a two-entry dictionary whose keys are objects 3 and 4. Both values point to the same
    // 1.5.
    return test_support::keyedArchiveOf(PropertyList::Array{
        PropertyList("$null"),
        PropertyList(PropertyList::Dictionary{
            {"NS.keys", PropertyList(PropertyList::Array{PropertyList(Uid{3}), PropertyList(Uid{4})})},
            {"NS.objects", PropertyList(PropertyList::Array{PropertyList(Uid{5}), PropertyList(Uid{5})})},
            {"$class", PropertyList(Uid{2})}}),
        PropertyList(PropertyList::Dictionary{{"$classname", PropertyList("NSDictionary")}}),
        std::move(first),
        std::move(second),
        PropertyList(1.5),
    });
  };
  const std::vector<std::string> allowed{"NSDictionary", "NSNumber", "NSString"};
  EXPECT_TRUE(unarchivedObject(dictionaryWithKeys(PropertyList(1), PropertyList(2)), allowed));
  EXPECT_TRUE(unarchivedObject(dictionaryWithKeys(PropertyList("a"), PropertyList("b")), allowed));
  // Keys that mix integers and strings, or that are reals or booleans, are refused as a type
  // mismatch.
  const std::pair<PropertyList, PropertyList> refused[] = {
      {PropertyList(1), PropertyList("b")},
      {PropertyList("a"), PropertyList(2)},
      {PropertyList(1.5), PropertyList(2.5)},
      {PropertyList(true), PropertyList(false)},
  };
  for (const auto& [first, second] : refused) {
    auto root = unarchivedObject(dictionaryWithKeys(first, second), allowed);
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().code(), kKeyedArchiveTypeMismatchError) << root.error().description();
  }
}

TEST_F(KeyedArchiveTest, AnIntegerKeyedDictionaryOfADecoderTakesAnEmptyOneAndRefusesStringKeys) {
  // Restores the integer-keyed functions in case an earlier test in the process replaced them.
  registerTestStates();
  auto states = std::make_shared<TestStates>(TestStates{{{0, 2.0}, {4, 8.0}}});
  auto back = unarchivedObject(archive(ArchiveObject::object(states)), {"TestStates"});
  ASSERT_TRUE(back) << back.error().description();
  ASSERT_TRUE(back->as<TestStates>());
  EXPECT_EQ(back->as<TestStates>()->values, states->values);

  // An empty map must round trip as an empty dictionary, not as a failed decode.
  auto empty = unarchivedObject(archive(ArchiveObject::object(std::make_shared<TestStates>())), {"TestStates"});
  ASSERT_TRUE(empty) << empty.error().description();
  EXPECT_TRUE(empty->as<TestStates>()->values.empty());

  // The same object with string keys is another type.
  registerArchivableClass<TestStates>(
      "TestStates",
      [](const TestStates&, KeyedEncoder& encoder) {
        // Writes a string-keyed dictionary under "values"; the test relies on registering again to
        // replace the earlier functions.
        encoder.encodeObject(ArchiveObject(ArchiveObject::Dictionary{{"0", ArchiveObject(2.0)}}), "values");
      },
      [](KeyedDecoder&) { return std::make_shared<TestStates>(); });
  // Encoded with the string-keyed functions, then decoded below with the integer-keyed ones.
  const Bytes stringKeyed = archive(ArchiveObject::object(states));
  registerTestStates();
  auto refused = unarchivedObject(stringKeyed, {"TestStates"});
  ASSERT_FALSE(refused);
  // The integer-keyed decode allows only numbers, so the string keys fail the class check.
  EXPECT_EQ(refused.error().code(), kKeyedArchiveClassNotAllowedError) << "string keys are not among the allowed classes";
}

}  // namespace
}  // namespace platform
