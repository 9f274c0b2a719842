#include "platform/base/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/notification_center.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

using test_support::CapturedStandardError;
using test_support::ChildProcess;
using test_support::runProcess;
using test_support::ScopedEnvironment;
using test_support::TempFolder;
using test_support::treeOf;

class UserDefaultsTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder_ / "Preferences/test.plist"; }

  // The file's dictionary as another reader sees it.
  PropertyList::Dictionary onDisk() const {
    auto bytes = readFile(file());
    if (!bytes) return {};
    auto plist = readPropertyList(*bytes);
    return plist && plist->asDictionary() ? *plist->asDictionary() : PropertyList::Dictionary{};
  }

  TempFolder folder_;
};

TEST_F(UserDefaultsTest, AnotherObjectReadsEveryTypeWritten) {
  auto writer = UserDefaults::makeWithFile(file());
  auto reader = UserDefaults::makeWithFile(file());
  EXPECT_EQ(reader->objectForKey("text"), std::nullopt);  // read before the file exists

  const PropertyList::Dictionary values{
      {"text", PropertyList("Vell")},
      {"data", PropertyList(Bytes{1, 2, 3})},
      {"integer", PropertyList(-42)},
      {"real", PropertyList(2.5)},
      {"flag", PropertyList(true)},
      {"date", PropertyList(Date::fromSecondsSince1970(1700000000.25))},
      {"list", PropertyList(PropertyList::Array{PropertyList("a"), PropertyList(1)})},
      {"map", PropertyList(PropertyList::Dictionary{{"k", PropertyList("v")}})},
  };
  for (const auto& [key, value] : values) ASSERT_TRUE(writer->setObject(value, key));

  EXPECT_EQ(onDisk(), values);
  for (const auto& [key, value] : values) EXPECT_EQ(reader->objectForKey(key), value) << key;
  EXPECT_EQ(reader->stringForKey("text"), "Vell");
  EXPECT_EQ(reader->dataForKey("data"), (Bytes{1, 2, 3}));
  EXPECT_EQ(reader->integerForKey("integer"), -42);
  EXPECT_EQ(reader->doubleForKey("real"), 2.5);
  EXPECT_TRUE(reader->boolForKey("flag"));
  EXPECT_EQ(reader->objectForKey("date"), values.at("date"));
  EXPECT_EQ(reader->arrayForKey("list"), *values.at("list").asArray());
  EXPECT_EQ(reader->dictionaryForKey("map"), *values.at("map").asDictionary());
  EXPECT_EQ(reader->stringForKey("integer"), std::nullopt);
  EXPECT_EQ(reader->arrayForKey("map"), std::nullopt);
  EXPECT_EQ(reader->dataForKey("missing"), std::nullopt);

  ASSERT_TRUE(writer->removeObjectForKey("text"));
  EXPECT_EQ(reader->stringForKey("text"), std::nullopt);
  EXPECT_EQ(onDisk().size(), values.size() - 1);

  struct stat status {};
  ASSERT_EQ(::stat(file().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, TypedGettersConvertLikeThePlatform) {
  struct Case {
    const char* name;
    PropertyList value;
    bool boolean;
    std::int64_t integer;
    double real;
  };
  const Case cases[] = {
      {"yes", PropertyList("YES"), true, 0, 0},
      {"true", PropertyList("true"), true, 0, 0},
      {"one", PropertyList("1"), true, 1, 1},
      {"spacedSigned", PropertyList("  -007"), true, -7, -7},
      {"no", PropertyList("no"), false, 0, 0},
      {"zero", PropertyList("0"), false, 0, 0},
      {"leadingNumber", PropertyList("42abc"), true, 42, 42},
      {"decimalText", PropertyList("2.75"), true, 2, 2.75},
      {"hugeText", PropertyList("99999999999999999999"), true, INT64_MAX, 1e20},
      {"integerTwo", PropertyList(2), true, 2, 2},
      {"integerZero", PropertyList(0), false, 0, 0},
      {"realHalf", PropertyList(0.5), true, 0, 0.5},
      {"realNegative", PropertyList(-3.9), true, -3, -3.9},
      {"realHuge", PropertyList(1e300), true, INT64_MAX, 1e300},
      {"boolTrue", PropertyList(true), true, 1, 1},
      {"data", PropertyList(Bytes{1}), false, 0, 0},
      {"array", PropertyList(PropertyList::Array{PropertyList(1)}), false, 0, 0},
  };
  auto defaults = UserDefaults::makeWithFile(file());
  for (const auto& c : cases) ASSERT_TRUE(defaults->setObject(c.value, c.name));
  for (const auto& c : cases) {
    EXPECT_EQ(defaults->boolForKey(c.name), c.boolean) << c.name;
    EXPECT_EQ(defaults->integerForKey(c.name), c.integer) << c.name;
    EXPECT_EQ(defaults->doubleForKey(c.name), c.real) << c.name;
  }
  EXPECT_FALSE(defaults->boolForKey("absent"));
  EXPECT_EQ(defaults->integerForKey("absent"), 0);
  EXPECT_EQ(defaults->doubleForKey("absent"), 0);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAreInMemoryFallbacks) {
  auto defaults = UserDefaults::makeWithFile(file());
  defaults->registerDefaults({{"test.registered", PropertyList(5)}, {"test.shadowed", PropertyList("registered")}});
  ASSERT_TRUE(defaults->setObject(PropertyList("stored"), "test.shadowed"));

  EXPECT_EQ(defaults->integerForKey("test.registered"), 5);
  EXPECT_EQ(defaults->stringForKey("test.shadowed"), "stored");
  // Registration is shared by the process's defaults objects, and never written.
  EXPECT_EQ(UserDefaults::makeWithFile(folder_ / "other.plist")->integerForKey("test.registered"), 5);
  EXPECT_EQ(onDisk(), (PropertyList::Dictionary{{"test.shadowed", PropertyList("stored")}}));
  auto all = defaults->dictionaryRepresentation();
  EXPECT_EQ(all.at("test.registered"), PropertyList(5));
  EXPECT_EQ(all.at("test.shadowed"), PropertyList("stored"));

  ASSERT_TRUE(defaults->removeObjectForKey("test.shadowed"));
  EXPECT_EQ(defaults->stringForKey("test.shadowed"), "registered");
}

TEST_F(UserDefaultsTest, EachChangePostsTheNotificationWithTheDefaultsAsSender) {
  auto defaults = UserDefaults::makeWithFile(file());
  std::vector<const void*> senders;
  auto& center = NotificationCenter::defaultCenter();
  auto token = center.addObserver(kUserDefaultsDidChangeNotification, nullptr, nullptr,
                                  [&](const Notification& notification) { senders.push_back(notification.object.get()); });
  ASSERT_TRUE(defaults->setObject(PropertyList("v"), "k"));
  ASSERT_TRUE(defaults->removeObjectForKey("k"));
  EXPECT_FALSE(defaults->setObject(PropertyList(std::string("a\0b", 3)), "k"));  // cannot be written
  center.removeObserver(token);
  EXPECT_EQ(senders, (std::vector<const void*>{defaults.get(), defaults.get()}));
}

TEST_F(UserDefaultsTest, AFailedWriteChangesNothing) {
  auto defaults = UserDefaults::makeWithFile(file());
  ASSERT_TRUE(defaults->setObject(PropertyList("kept"), "a"));
  EXPECT_FALSE(defaults->setObject(PropertyList(std::string("a\0b", 3)), "b"));
  EXPECT_EQ(defaults->objectForKey("b"), std::nullopt);
  EXPECT_EQ(onDisk(), (PropertyList::Dictionary{{"a", PropertyList("kept")}}));
}

TEST_F(UserDefaultsTest, DamagedFileReadsAsEmptyAndIsKeptAsideOnWrite) {
  std::filesystem::create_directories(file().parent_path());
  const Bytes damaged = bytesFromString("bplist00 this is not a property list at all........................");
  ASSERT_TRUE(writeFileAtomically(file(), damaged));
  auto defaults = UserDefaults::makeWithFile(file());
  EXPECT_EQ(defaults->objectForKey("anything"), std::nullopt);

  ASSERT_TRUE(defaults->setObject(PropertyList("new"), "a"));
  EXPECT_EQ(onDisk(), (PropertyList::Dictionary{{"a", PropertyList("new")}}));
  auto kept = readFile(file().string() + ".corrupt");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, damaged);

  // A root that is not a dictionary is damaged too.
  ASSERT_TRUE(writeFileAtomically(file(), *writePropertyList(PropertyList(PropertyList::Array{}), PropertyListFormat::Xml)));
  EXPECT_EQ(defaults->stringForKey("a"), std::nullopt);
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsNeverReplaced) {
  std::filesystem::create_directories(file());  // a folder where the file should be
  std::filesystem::create_directories(file() / "inside");
  auto defaults = UserDefaults::makeWithFile(file());
  EXPECT_EQ(defaults->objectForKey("a"), std::nullopt);
  EXPECT_FALSE(defaults->setObject(PropertyList("x"), "a"));
  EXPECT_TRUE(isDirectory(file() / "inside"));
}

TEST_F(UserDefaultsTest, SuitesLiveInTheContainerOrThePreferencesFolder) {
  ScopedEnvironment preferences("VELL_PREFERENCES_DIR", (folder_ / "prefs").string());
  ScopedEnvironment groups("VELL_APP_GROUPS_DIR", (folder_ / "groups").string());
  {
    ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", (folder_ / "container").string());
    EXPECT_EQ(UserDefaults::makeWithSuiteName(kVellAppGroupIdentifier)->filePath(),
              folder_ / "container/Library/Preferences/group.com.zantor.Vell.plist");
  }
  {
    ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", std::nullopt);
    ScopedEnvironment noGroups("VELL_APP_GROUPS_DIR", std::nullopt);
    EXPECT_EQ(UserDefaults::makeWithSuiteName(kVellAppGroupIdentifier)->filePath(),
              folder_ / "prefs/group.com.zantor.Vell.plist");
  }
  EXPECT_EQ(UserDefaults::makeWithSuiteName("group.other")->filePath(),
            folder_ / "groups/group.other/Library/Preferences/group.other.plist");
  EXPECT_EQ(UserDefaults::makeWithSuiteName("com.example.settings")->filePath(), folder_ / "prefs/com.example.settings.plist");
  EXPECT_EQ(UserDefaults::makeWithSuiteName("../escape"), nullptr);
  EXPECT_EQ(UserDefaults::makeWithSuiteName(""), nullptr);
}

TEST_F(UserDefaultsTest, StandardDefaultsAreNamedAfterTheMainBundle) {
  ScopedEnvironment preferences("VELL_PREFERENCES_DIR", (folder_ / "prefs").string());
  {
    std::filesystem::create_directories(folder_ / "Peeklet.appex");
    ASSERT_TRUE(writeFileAtomically(
        folder_ / "Peeklet.appex/Info.plist",
        *writePropertyList(PropertyList(PropertyList::Dictionary{{"CFBundleIdentifier", PropertyList("com.zantor.Vell.Peeklet")}}),
                           PropertyListFormat::Xml)));
    ScopedEnvironment main("VELL_MAIN_BUNDLE", (folder_ / "Peeklet.appex").string());
    auto standard = UserDefaults::standardUserDefaults();
    EXPECT_EQ(standard->filePath(), folder_ / "prefs/com.zantor.Vell.Peeklet.plist");
    EXPECT_EQ(UserDefaults::standardUserDefaults(), standard);
  }
  ScopedEnvironment main("VELL_MAIN_BUNDLE", (folder_ / "no-bundle").string());
  EXPECT_EQ(UserDefaults::standardUserDefaults()->filePath(), folder_ / "prefs/platform_base_tests.plist");
}

// A place below the container replaced by a link to something outside it, where the suite's file
// of another program already is: the suite reads nothing through the link, writes and makes nothing
// there, every change fails, and the link is logged once however often it is met.
TEST_F(UserDefaultsTest, NothingIsReadOrWrittenThroughALinkBelowTheContainer) {
  const std::string suiteFile = std::string(kVellAppGroupIdentifier) + ".plist";
  const struct {
    std::string linked;  // below the container
    std::string target;  // below the outside folder
  } cases[] = {
      {"Library", ""},
      {"Library/Preferences", "Preferences"},
      {"Library/Preferences/" + suiteFile + ".lock", "lock"},  // nothing there yet
      {"Library/Preferences/" + suiteFile, "Preferences/" + suiteFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    TempFolder place;
    const auto container = place / "container";
    const auto outside = place / "outside";
    std::filesystem::create_directories(outside / "Preferences");
    ASSERT_TRUE(writeFileAtomically(
        outside / "Preferences" / suiteFile,
        *writePropertyList(PropertyList(PropertyList::Dictionary{{"who", PropertyList("outside")}}), PropertyListFormat::Binary)));
    std::filesystem::create_directories((container / c.linked).parent_path());
    std::filesystem::create_symlink(outside / c.target, container / c.linked);
    const auto before = treeOf(outside);
    ScopedEnvironment environment("VELL_APP_GROUP_CONTAINER", container.string());
    CapturedStandardError log;

    auto suite = UserDefaults::makeWithSuiteName(kVellAppGroupIdentifier);
    EXPECT_EQ(suite->stringForKey("who"), std::nullopt);
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_FALSE(suite->setObject(PropertyList("container"), "who"));
    EXPECT_FALSE(suite->removeObjectForKey("who"));
    EXPECT_TRUE(suite->synchronize());
    EXPECT_EQ(suite->stringForKey("who"), std::nullopt);

    EXPECT_EQ(treeOf(outside), before) << "nothing changed or added outside";
    EXPECT_TRUE(std::filesystem::is_symlink(container / c.linked));
    EXPECT_EQ(log.countLinesWith("symbolic link " + (container / c.linked).string() + ":"), 1);
  }
}

// The roots themselves are trusted as configured, links included.
TEST_F(UserDefaultsTest, AContainerOrPreferencesFolderThatIsALinkIsUsed) {
  std::filesystem::create_directories(folder_ / "real/container");
  std::filesystem::create_directories(folder_ / "real/prefs");
  std::filesystem::create_directory_symlink(folder_ / "real/container", folder_ / "container");
  std::filesystem::create_directory_symlink(folder_ / "real/prefs", folder_ / "prefs");
  ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", (folder_ / "container").string());
  ScopedEnvironment preferences("VELL_PREFERENCES_DIR", (folder_ / "prefs").string());
  const struct {
    const char* suite;
    const char* file;  // where it is stored, below the real folders
  } cases[] = {{kVellAppGroupIdentifier, "container/Library/Preferences/group.com.zantor.Vell.plist"},
               {"com.example.settings", "prefs/com.example.settings.plist"}};
  for (const auto& c : cases) {
    auto suite = UserDefaults::makeWithSuiteName(c.suite);
    ASSERT_TRUE(suite->setObject(PropertyList("kept"), "k")) << c.suite;
    EXPECT_EQ(UserDefaults::makeWithSuiteName(c.suite)->stringForKey("k"), "kept") << c.suite;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "real" / c.file)) << c.suite;
  }
}

// The group suite of the other program is a real second process.
class UserDefaultsTwoProcessTest : public UserDefaultsTest {
 protected:
  std::vector<std::string> peer(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), VELL_TEST_PEER);
    return arguments;
  }
  ScopedEnvironment container_{"VELL_APP_GROUP_CONTAINER", (folder_ / "container").string()};
};

TEST_F(UserDefaultsTwoProcessTest, AValueWrittenByOneProcessIsReadByTheOther) {
  auto suite = UserDefaults::makeWithSuiteName(kVellAppGroupIdentifier);
  EXPECT_EQ(suite->stringForKey("SignedInUserID"), std::nullopt);

  auto set = runProcess(peer({"defaults-set", kVellAppGroupIdentifier, "SignedInUserID", "user-1"}));
  ASSERT_EQ(set.exitCode, 0);
  EXPECT_EQ(suite->stringForKey("SignedInUserID"), "user-1");

  ASSERT_TRUE(suite->setObject(PropertyList("user-2"), "SignedInUserID"));
  auto get = runProcess(peer({"defaults-get", kVellAppGroupIdentifier, "SignedInUserID"}));
  ASSERT_EQ(get.exitCode, 0);
  EXPECT_EQ(get.output, "user-2\n");
}

TEST_F(UserDefaultsTwoProcessTest, ConcurrentWritersInTwoProcessesKeepEveryKey) {
  constexpr int kCount = 60;
  auto suite = UserDefaults::makeWithSuiteName(kVellAppGroupIdentifier);
  ChildProcess first(peer({"defaults-fill", kVellAppGroupIdentifier, "first-", std::to_string(kCount)}));
  ChildProcess second(peer({"defaults-fill", kVellAppGroupIdentifier, "second-", std::to_string(kCount)}));
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(suite->setInteger(i, "here-" + std::to_string(i)));
  ASSERT_EQ(first.finish().exitCode, 0);
  ASSERT_EQ(second.finish().exitCode, 0);

  auto all = suite->dictionaryRepresentation();
  for (const char* prefix : {"first-", "second-", "here-"})
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(suite->integerForKey(prefix + std::to_string(i)), i) << prefix << i;
  EXPECT_GE(all.size(), 3u * kCount);
}

}  // namespace
}  // namespace platform
