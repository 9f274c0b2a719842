/*
 * Tests the file manager's folder lookups and file operations inside a TempFolder, with settings
 * given per case through ScopedEnvironment. appGroupContainer and the program's home folders are
 * resolved from environment variables and created when asked for, with mode 0700. createDirectory,
 * moveItem, removeItem and the size, date and listing queries are checked for their results and
 * for POSIX error codes. The paths cover missing, existing, link and cross-file-system cases.
 */
#include "platform/base/file_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

using test_support::ScopedEnvironment;
using test_support::TempFolder;

// The mask keeps the permission, set-id and sticky bits, so the result compares directly with
// 0700.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// A failed read yields "(unreadable)", which shows up as a plain mismatch in the expectation.
std::string contents(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  return bytes ? stringFromBytes(*bytes) : "(unreadable)";
}

TEST(FileManagerTest, AppGroupContainerComesFromTheSettings) {
  TempFolder folder;
  const auto container = folder / "container";
  const auto groups = folder / "groups";
  struct Case {
    std::optional<std::string> containerSetting, groupsSetting;
    std::string group;
    std::optional<std::filesystem::path> expected;
  };
  // VELL_APP_GROUP_CONTAINER applies only to kVellAppGroupIdentifier and wins over
  // VELL_APP_GROUPS_DIR. Any group under VELL_APP_GROUPS_DIR maps to groups/<group>. Empty
  // settings count as unset. A group that is not a safe path component, such as "../escape" or "",
  // resolves to nothing.
  const Case cases[] = {
      {std::nullopt, std::nullopt, kVellAppGroupIdentifier, std::nullopt},
      {"", "", kVellAppGroupIdentifier, std::nullopt},
      {container.string(), std::nullopt, kVellAppGroupIdentifier, container},
      {container.string(), groups.string(), kVellAppGroupIdentifier, container},
      {std::nullopt, groups.string(), kVellAppGroupIdentifier, groups / kVellAppGroupIdentifier},
      {container.string(), std::nullopt, "group.other", std::nullopt},
      {container.string(), groups.string(), "group.other", groups / "group.other"},
      {std::nullopt, groups.string(), "../escape", std::nullopt},
      {std::nullopt, groups.string(), "", std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnvironment containerSetting("VELL_APP_GROUP_CONTAINER", c.containerSetting);
    ScopedEnvironment groupsSetting("VELL_APP_GROUPS_DIR", c.groupsSetting);
    auto resolved = appGroupContainer(c.group);
    EXPECT_EQ(resolved, c.expected) << c.group;
    // Every folder that was resolved has also been created, with mode 0700.
    if (resolved) {
      EXPECT_TRUE(isDirectory(*resolved));
      EXPECT_EQ(modeOf(*resolved), 0700u);
    }
  }
  // The refused "../escape" created nothing outside the groups folder.
  EXPECT_FALSE(itemExists(folder / "escape"));
}

TEST(FileManagerTest, ProgramFoldersLiveUnderTheHomeSetting) {
  TempFolder folder;
  ScopedEnvironment home("VELL_HOME", (folder / "home").string());
  // With VELL_HOME set, the home is that folder. Documents, Library/Caches and tmp are made under
  // it when asked for.
  EXPECT_EQ(programHomeDirectory(), folder / "home");
  EXPECT_EQ(documentsDirectory(), folder / "home/Documents");
  EXPECT_EQ(cachesDirectory(), folder / "home/Library/Caches");
  EXPECT_EQ(temporaryDirectory(), folder / "home/tmp");
  for (const char* made : {"home/Documents", "home/Library/Caches", "home/tmp"}) EXPECT_TRUE(isDirectory(folder / made));

  // Without VELL_HOME, the home lies under HOME in .local/share/vell/platform_base_tests.
  ScopedEnvironment noHome("VELL_HOME", std::nullopt);
  ScopedEnvironment userHome("HOME", (folder / "user").string());
  EXPECT_EQ(programHomeDirectory(), folder / "user/.local/share/vell/platform_base_tests");
}

TEST(FileManagerTest, CreatesFoldersWithModeAndParents) {
  TempFolder folder;
  // Missing parents are made by default, each with mode 0700, and a folder that already exists
  // counts as success.
  ASSERT_TRUE(createDirectory(folder / "a/b/c"));
  EXPECT_EQ(modeOf(folder / "a/b/c"), 0700u);
  EXPECT_EQ(modeOf(folder / "a"), 0700u);
  EXPECT_TRUE(createDirectory(folder / "a/b/c"));  // already there

  // With the second argument false, a missing parent gives ENOENT and an existing folder gives
  // EEXIST.
  auto noParent = createDirectory(folder / "x/y", false);
  ASSERT_FALSE(noParent);
  EXPECT_EQ(noParent.error().code(), ENOENT);
  auto exists = createDirectory(folder / "a", false);
  ASSERT_FALSE(exists);
  EXPECT_EQ(exists.error().code(), EEXIST);

  ASSERT_TRUE(writeFileAtomically(folder / "file", bytesFromString("x")));
  // A path that runs through a regular file fails with a POSIX error. Only the domain is checked,
  // not the code.
  auto overFile = createDirectory(folder / "file/sub");
  ASSERT_FALSE(overFile);
  EXPECT_EQ(overFile.error().domain(), kPosixErrorDomain);
}

TEST(FileManagerTest, MovesWithoutReplacing) {
  TempFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder / "a", bytesFromString("A")));
  ASSERT_TRUE(writeFileAtomically(folder / "b", bytesFromString("B")));

  // moveItem never replaces: moving onto the existing b fails with EEXIST, and both files keep
  // their contents.
  auto clash = moveItem(folder / "a", folder / "b");
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().code(), EEXIST);
  EXPECT_EQ(contents(folder / "a"), "A");
  EXPECT_EQ(contents(folder / "b"), "B");

  ASSERT_TRUE(moveItem(folder / "a", folder / "c"));
  EXPECT_FALSE(itemExists(folder / "a"));
  EXPECT_EQ(contents(folder / "c"), "A");

  auto missing = moveItem(folder / "nothing", folder / "d");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), ENOENT);

  // A folder moves together with everything inside it.
  ASSERT_TRUE(createDirectory(folder / "dir/sub"));
  ASSERT_TRUE(writeFileAtomically(folder / "dir/sub/f", bytesFromString("F")));
  ASSERT_TRUE(moveItem(folder / "dir", folder / "moved"));
  EXPECT_EQ(contents(folder / "moved/sub/f"), "F");
}

// /dev/shm is a separate file system from the temporary folder on most machines.
TEST(FileManagerTest, MovesAcrossFileSystemsByCopying) {
  TempFolder folder;
  const std::filesystem::path other = "/dev/shm";
  struct stat here {}, there {};
  // The same st_dev means one file system, where no copying is needed, so the test is skipped.
  if (::stat(folder.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system to move to";
  // The process id keeps concurrent runs apart, and anything already at the target is removed
  // first.
  const auto target = other / ("vell_move_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(target);
  ASSERT_TRUE(createDirectory(folder / "tree/inner"));
  ASSERT_TRUE(writeFileAtomically(folder / "tree/inner/f", bytesFromString("content")));
  // Across file systems the tree is copied and the source is then removed, so nothing is left at
  // the old path.
  auto moved = moveItem(folder / "tree", target);
  ASSERT_TRUE(moved) << moved.error().description();
  EXPECT_FALSE(itemExists(folder / "tree"));
  EXPECT_EQ(contents(target / "inner/f"), "content");
  EXPECT_TRUE(removeItem(target));
}

TEST(FileManagerTest, RemovesFilesTreesAndLinks) {
  TempFolder folder;
  ASSERT_TRUE(createDirectory(folder / "tree/a/b"));
  ASSERT_TRUE(writeFileAtomically(folder / "tree/a/b/f", bytesFromString("x")));
  ASSERT_TRUE(writeFileAtomically(folder / "kept", bytesFromString("k")));
  std::filesystem::create_symlink(folder / "kept", folder / "link");

  EXPECT_TRUE(removeItem(folder / "tree"));
  EXPECT_FALSE(itemExists(folder / "tree"));
  // Removing a link removes only the link. The file it points to keeps its contents.
  EXPECT_TRUE(removeItem(folder / "link"));
  EXPECT_EQ(contents(folder / "kept"), "k");
  auto missing = removeItem(folder / "tree");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), ENOENT);
}

TEST(FileManagerTest, ReportsSizesDatesAndContents) {
  TempFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder / "b.txt", bytesFromString("12345")));
  ASSERT_TRUE(createDirectory(folder / "a"));
  ASSERT_TRUE(writeFileAtomically(folder / "c", {}));
  // The modification time is set to 1700000000.5 seconds, so the date check also sees the
  // fraction.
  const timespec times[2] = {{1700000000, 500000000}, {1700000000, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "b.txt").c_str(), times, 0), 0);

  EXPECT_EQ(fileSize(folder / "b.txt").value(), 5u);
  EXPECT_EQ(fileSize(folder / "c").value(), 0u);
  EXPECT_EQ(modificationDate(folder / "b.txt").value(), Date::fromSecondsSince1970(1700000000.5));
  // Entries come back in name order, not creation order: b.txt was made first.
  EXPECT_EQ(contentsOfDirectory(folder.path()).value(), (std::vector<std::string>{"a", "b.txt", "c"}));
  EXPECT_TRUE(itemExists(folder / "a"));
  EXPECT_TRUE(isDirectory(folder / "a"));
  EXPECT_FALSE(isDirectory(folder / "b.txt"));

  const auto missing = folder / "none";
  EXPECT_FALSE(itemExists(missing));
  EXPECT_EQ(fileSize(missing).error().code(), ENOENT);
  EXPECT_EQ(modificationDate(missing).error().code(), ENOENT);
  EXPECT_EQ(contentsOfDirectory(missing).error().code(), ENOENT);
}

TEST(FileManagerTest, SafePathComponents) {
  // A component is refused when it is empty, "." or "..", or holds a slash or a NUL, which is why
  // the view of length 3 keeps the NUL. Names that merely start with dots, such as "..a", pass.
  for (const char* safe : {"a", "group.com.zantor.Vell", "..a", "a b"}) EXPECT_TRUE(isSafePathComponent(safe)) << safe;
  for (std::string_view unsafe : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                  std::string_view("a/b"), std::string_view("/"), std::string_view("a\0b", 3)})
    EXPECT_FALSE(isSafePathComponent(unsafe));
}

}  // namespace
}  // namespace platform
