/*
 * Tests the manager that keeps the last signed-in user id and the widget's peeklet entries in a
 * shared defaults suite inside the app-group container. The fixture points the preferences
 * directory at the test home, so the standard defaults are a test file. suite() opens the suite
 * file directly, as another writer would, so tests can check what the manager writes and make it
 * read what others wrote. Entries are stored as a keyed archive under "PeekletEntries". The tests
 * cover the round trip, the archive's keys, fresh copies on each read, and the rejection of
 * malformed or mistyped archives.
 */
#include "Source/Store/NTRSharedUserDefaultsManager.h"

#include <gtest/gtest.h>

#include <functional>

#include "Source/Model/tests/NTRArchiveTestSupport.h"
#include "Source/Model/tests/NTRTestSupport.h"

namespace {

using Entries = NTRSharedUserDefaultsManager::Entries;

class NTRSharedUserDefaultsManagerTest : public ntr_test::NTRStoreTest {
 protected:
  // Sets the preferences directory for the standard defaults under the test's home before the
  // manager is used.
  NTRSharedUserDefaultsManagerTest() : preferencesEnv_("VELL_PREFERENCES_DIR", (home() / "Preferences").string()) {}

  std::shared_ptr<platform::UserDefaults> standard() { return platform::UserDefaults::standardUserDefaults(); }
  // The suite as the main app, another writer, sees it.
  std::shared_ptr<platform::UserDefaults> suite() {
    // A separate defaults object on the same file, used to check the manager's writes and to
    // inject another writer's data.
    return platform::UserDefaults::makeWithFile(container() / "Library/Preferences/group.com.zantor.Vell.plist");
  }

  static std::shared_ptr<NTRPeekletEntry> entry(std::optional<std::string> accountId, std::optional<std::string> nodeId) {
    auto made = std::make_shared<NTRPeekletEntry>();
    made->setAccountId(std::move(accountId));
    made->setNodeId(std::move(nodeId));
    return made;
  }

  NTRSharedUserDefaultsManager manager_;

 private:
  ntr_test::ScopedEnv preferencesEnv_;
};

TEST_F(NTRSharedUserDefaultsManagerTest, TheSuiteLivesInTheAppGroupContainer) {
  // The setter returns true when the suite accepts the value.
  ASSERT_TRUE(manager_.setLastSignedInUserId("u1"));
  EXPECT_EQ(suite()->stringForKey("SignedInUserID"), "u1");
  EXPECT_EQ(manager_.sharedUserDefaults()->filePath(), suite()->filePath());
}

// A user id found only in the standard defaults is copied into the suite and removed from the
// standard ones on the first read.
TEST_F(NTRSharedUserDefaultsManagerTest, AUserIdOnlyInTheStandardDefaultsMovesIntoTheSuite) {
  standard()->setObject("u7", "SignedInUserID");
  EXPECT_EQ(manager_.lastSignedInUserId(), "u7");
  EXPECT_EQ(suite()->stringForKey("SignedInUserID"), "u7");
  EXPECT_FALSE(standard()->objectForKey("SignedInUserID"));
  EXPECT_EQ(manager_.lastSignedInUserId(), "u7");  // now from the suite

  // The suite's value wins over a later one in the standard defaults.
  standard()->setObject("u8", "SignedInUserID");
  EXPECT_EQ(manager_.lastSignedInUserId(), "u7");
  EXPECT_EQ(standard()->stringForKey("SignedInUserID"), "u8");
}

// Making the suite path a directory keeps the suite from being read or written, so the id stays in
// the standard defaults and is still returned from there.
TEST_F(NTRSharedUserDefaultsManagerTest, AUserIdStaysInTheStandardDefaultsWhenTheSuiteCannotTakeIt) {
  standard()->setObject("u7", "SignedInUserID");
  // A suite file that cannot be read is never overwritten.
  std::filesystem::create_directories(suite()->filePath());
  EXPECT_EQ(manager_.lastSignedInUserId(), "u7");
  EXPECT_EQ(standard()->stringForKey("SignedInUserID"), "u7");
}

TEST_F(NTRSharedUserDefaultsManagerTest, EmptyAbsentAndMistypedUserIds) {
  EXPECT_FALSE(manager_.lastSignedInUserId());

  // An empty string reads as absent, and so does a number stored under the key.
  suite()->setObject("", "SignedInUserID");
  EXPECT_FALSE(manager_.lastSignedInUserId());

  suite()->setObject(std::int64_t{42}, "SignedInUserID");  // not text: counts as absent
  EXPECT_FALSE(manager_.lastSignedInUserId());

  ASSERT_TRUE(manager_.setLastSignedInUserId("u1"));
  EXPECT_EQ(manager_.lastSignedInUserId(), "u1");
  // Setting an empty id or nullopt removes the key from the suite.
  ASSERT_TRUE(manager_.setLastSignedInUserId(""));
  EXPECT_FALSE(suite()->objectForKey("SignedInUserID"));
  ASSERT_TRUE(manager_.setLastSignedInUserId("u2"));
  ASSERT_TRUE(manager_.setLastSignedInUserId(std::nullopt));
  EXPECT_FALSE(suite()->objectForKey("SignedInUserID"));
}

// Absent fields stay absent and an empty location name stays empty. A negative date and a
// southern, eastern location also survive the round trip.
TEST_F(NTRSharedUserDefaultsManagerTest, EntriesComeBackInOrderWithTheirFieldsAndAbsentOthers) {
  auto due = entry(std::nullopt, std::nullopt);
  due->setDueDate(platform::Date::fromSecondsSince1970(1449770000.5));
  auto place = entry(std::nullopt, std::nullopt);
  place->setLocation(platform::Location(48.8584, 2.2945));
  place->setLocationName("Tour Eiffel");
  auto full = entry("u1", "1449770000500.000000.42");
  full->setDueDate(platform::Date::fromSecondsSince1970(-10));
  full->setLocation(platform::Location(-33.8568, 151.2153));
  full->setLocationName("");
  ASSERT_TRUE(manager_.setPeekletEntries(Entries{due, place, full}));

  auto back = manager_.peekletEntries();
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 3u);
  const auto& first = *(*back)[0];
  EXPECT_EQ(first.dueDate(), platform::Date::fromSecondsSince1970(1449770000.5));
  EXPECT_FALSE(first.location());
  EXPECT_FALSE(first.locationName());
  EXPECT_FALSE(first.accountId());
  EXPECT_FALSE(first.nodeId());
  const auto& second = *(*back)[1];
  EXPECT_FALSE(second.dueDate());
  EXPECT_EQ(second.location(), platform::Location(48.8584, 2.2945));
  EXPECT_EQ(second.locationName(), "Tour Eiffel");
  EXPECT_FALSE(second.accountId());
  const auto& third = *(*back)[2];
  EXPECT_EQ(third.accountId(), "u1");
  EXPECT_EQ(third.nodeId(), "1449770000500.000000.42");
  EXPECT_EQ(third.dueDate(), platform::Date::fromSecondsSince1970(-10));
  EXPECT_EQ(third.location(), platform::Location(-33.8568, 151.2153));
  EXPECT_EQ(third.locationName(), "");  // empty is not absent

  // An empty list is stored and reads back as present and empty, unlike a removed one.
  ASSERT_TRUE(manager_.setPeekletEntries(Entries{}));
  ASSERT_TRUE(manager_.peekletEntries());
  EXPECT_TRUE(manager_.peekletEntries()->empty());
}

TEST_F(NTRSharedUserDefaultsManagerTest, EntriesAreArchivedUnderTheKeysTheMainAppUses) {
  // Every entry is archived with all five keys plus its class key, absent fields included.
  auto data = NTRSharedUserDefaultsManager::archiveOfEntries({entry("u1", "n1")});
  ASSERT_TRUE(data);
  auto objects = ntr_test::archivedObjectsOfClass(*data, "NTRPeekletEntry");
  ASSERT_EQ(objects.size(), 1u);
  for (const char* key :
       {"vellTodayAccountId", "vellTodayDueDate", "vellTodayLocation", "vellTodayLocationName", "vellTodayNodeId"})
    EXPECT_TRUE(objects[0].contains(key)) << key;  // absent fields are written as null references
  EXPECT_EQ(objects[0].size(), 6u);                // and "$class"
}

// Reads of unchanged entries are not decoded again: what a caller does to the entries it got
// never shows in a later read, and another writer's new entries are read at once.
TEST_F(NTRSharedUserDefaultsManagerTest, RepeatedReadsGiveFreshCopiesAndFollowAnotherWriter) {
  ASSERT_TRUE(manager_.setPeekletEntries(Entries{entry("u1", "n1"), entry("u1", "n2")}));
  auto first = manager_.peekletEntries();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 2u);
  (*first)[0]->setNodeId("changed by the caller");
  first->pop_back();

  auto second = manager_.peekletEntries();
  ASSERT_TRUE(second);
  ASSERT_EQ(second->size(), 2u);
  EXPECT_EQ((*second)[0]->nodeId(), "n1");
  EXPECT_NE((*second)[0], (*first)[0]);

  // The main app replaces the entries through its own defaults object.
  auto replaced = NTRSharedUserDefaultsManager::archiveOfEntries({entry("u1", "n3")});
  ASSERT_TRUE(replaced);
  // Writes through the other defaults object are seen by the very next read.
  ASSERT_TRUE(suite()->setObject(*replaced, "PeekletEntries"));
  auto third = manager_.peekletEntries();
  ASSERT_TRUE(third);
  ASSERT_EQ(third->size(), 1u);
  EXPECT_EQ((*third)[0]->nodeId(), "n3");

  // Damaged data after good data reads as none, and good data after it reads again.
  ASSERT_TRUE(suite()->setObject(platform::PropertyList(platform::bytesFromString("bplist00 garbage")), "PeekletEntries"));
  EXPECT_FALSE(manager_.peekletEntries());
  ASSERT_TRUE(suite()->setObject(*replaced, "PeekletEntries"));
  ASSERT_TRUE(manager_.peekletEntries());
  EXPECT_EQ((*manager_.peekletEntries())[0]->nodeId(), "n3");
}

TEST_F(NTRSharedUserDefaultsManagerTest, RemovingTheEntriesReadsAsAbsent) {
  ASSERT_TRUE(manager_.setPeekletEntries(Entries{entry("u1", "n1")}));
  // Passing nullopt removes the key, so the next read is absent rather than empty.
  ASSERT_TRUE(manager_.setPeekletEntries(std::nullopt));
  EXPECT_FALSE(suite()->objectForKey("PeekletEntries"));
  EXPECT_FALSE(manager_.peekletEntries());
}

// What another process may leave under "PeekletEntries" that must read as no entries.
TEST_F(NTRSharedUserDefaultsManagerTest, BadDataReadsAsNoEntries) {
  // A look-alike class with the entry's keys: renamed to the entry's name it forges mistyped values.
  struct LookAlike {
    // The encode closure writes whatever keys and values a case needs.
    std::function<void(platform::KeyedEncoder&)> encode;
  };
  platform::registerArchivableClass<LookAlike>(
      "LookAlikeEntry", [](const LookAlike& object, platform::KeyedEncoder& coder) { object.encode(coder); },
      [](platform::KeyedDecoder&) { return std::make_shared<LookAlike>(); });
  // Archives a one-element array holding a LookAlike, then renames its class so the reader meets
  // an entry class carrying the forged values.
  auto forged = [](std::function<void(platform::KeyedEncoder&)> encode) {
    auto object = platform::ArchiveObject::object(std::make_shared<LookAlike>(LookAlike{std::move(encode)}));
    auto data = platform::archivedData(platform::ArchiveObject(platform::ArchiveObject::Array{object}));
    EXPECT_TRUE(data);
    return ntr_test::renamingClass(*data, "LookAlikeEntry", "NTRPeekletEntry");
  };
  auto good = NTRSharedUserDefaultsManager::archiveOfEntries({entry("u1", "n1")});
  ASSERT_TRUE(good);
  // Cutting the archive to half its size gives a truncated archive.
  auto truncated = *good;
  truncated.resize(truncated.size() / 2);

  const std::vector<std::pair<std::string, platform::PropertyList>> cases = {
      {"text instead of data", platform::PropertyList("not an archive")},
      {"bytes that are no archive", platform::PropertyList(platform::bytesFromString("bplist00 garbage"))},
      {"a truncated archive", platform::PropertyList(truncated)},
      {"entries under another class name", platform::PropertyList(ntr_test::renamingClass(*good, "NTRPeekletEntry", "VellTodayEntry"))},
      {"a root that is one entry",
       platform::PropertyList(*platform::archivedData(platform::ArchiveObject::object(entry("u1", "n1"))))},
      {"an array of strings",
       platform::PropertyList(*platform::archivedData(platform::ArchiveObject(platform::ArchiveObject::Array{"u1", "n1"})))},
      {"a number as node id", platform::PropertyList(forged([](auto& coder) { coder.encodeInt64(7, "vellTodayNodeId"); }))},
      {"text as due date", platform::PropertyList(forged([](auto& coder) {
         coder.encodeString("2016-01-01T00:00:00Z", "vellTodayDueDate");
       }))},
      {"a location out of range", platform::PropertyList(forged([](auto& coder) {
         coder.encodeObject(platform::ArchiveObject::object(std::make_shared<platform::Location>(91, 0)), "vellTodayLocation");
       }))},
      {"a date as location", platform::PropertyList(forged([](auto& coder) {
         coder.encodeObject(platform::ArchiveObject(platform::Date()), "vellTodayLocation");
       }))},
  };
  // Each case in turn replaces the stored value; every one must read as no entries.
  for (const auto& [what, value] : cases) {
    ASSERT_TRUE(suite()->setObject(value, "PeekletEntries"));
    EXPECT_FALSE(manager_.peekletEntries()) << what;
  }
  // Rejected data is logged under the reader's method name.
  EXPECT_TRUE(log().contains("-[NTRSharedUserDefaultsManager peekletEntries]", "Ignoring unreadable widget entries"));

  // The same forging with well-typed values is read: the cases above fail for their values alone.
  ASSERT_TRUE(suite()->setObject(forged([](auto& coder) { coder.encodeString("n9", "vellTodayNodeId"); }), "PeekletEntries"));
  auto entries = manager_.peekletEntries();
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0]->nodeId(), "n9");
}

}  // namespace
