// Folders opened, listed and cleaned below a trusted root without leaving it through a link.
#include "platform/base/contained_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// A root with a folder tree of its own, and a folder outside it that links may point at.
class ContainedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "a/b");
    fs::create_directories(outside_.path() / "b");
    put(outside_ / "victim");
    put(outside_.path() / "b" / "victim");
  }
  static void put(const fs::path& path, const std::string& text = "x") {
    ASSERT_TRUE(writeFileAtomically(path, Bytes(text.begin(), text.end())));
  }
  fs::path root() const { return folder_ / "root"; }
  bool outsideIntact() const {
    return fs::exists(outside_ / "victim") && fs::exists(outside_.path() / "b" / "victim");
  }
  static int errorCode(const Expected<void>& result) { return result ? 0 : result.error().code(); }

  TempFolder folder_;
  TempFolder outside_;
};

TEST_F(ContainedFolderTest, ALinkAtAnyLevelBelowTheRootIsNotOpened) {
  struct Case {
    const char* linked;    // replaced by a link to the outside folder
    const char* relative;  // opened below the root
  } cases[] = {{"a", "a"}, {"a", "a/b"}, {"a/b", "a/b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.linked) + " opening " + c.relative);
    fs::remove_all(root() / "a");
    fs::create_directories(root() / "a/b");
    fs::remove_all(root() / c.linked);
    fs::create_directory_symlink(outside_.path(), root() / c.linked);
    auto opened = ContainedFolder::open(root(), c.relative);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code(), ELOOP);
    EXPECT_NE(opened.error().localizedDescription().find("symbolic link"), std::string::npos);
  }
}

TEST_F(ContainedFolderTest, TheRootIsTrustedAsGivenAndBadPathsAreRefused) {
  fs::create_directory_symlink(root(), folder_ / "configured");
  auto viaLink = ContainedFolder::open(folder_ / "configured", "a/b");
  ASSERT_TRUE(viaLink);
  EXPECT_EQ(viaLink->path(), folder_ / "configured/a/b");

  put(root() / "a/file");
  struct Case {
    const char* relative;
    int code;
  } cases[] = {{"a/file", ENOTDIR}, {"a/none", ENOENT}, {"a/../a", EINVAL}, {"./a", EINVAL}, {"/a", EINVAL}};
  for (const Case& c : cases) {
    auto opened = ContainedFolder::open(root(), c.relative);
    ASSERT_FALSE(opened) << c.relative;
    EXPECT_EQ(opened.error().code(), c.code) << c.relative;
  }
  EXPECT_EQ(ContainedFolder::open(folder_ / "none").error().code(), ENOENT);
}

TEST_F(ContainedFolderTest, EntriesAreListedWithoutFollowingLinks) {
  put(root() / "a/file", "12345");
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root() / "a/file").c_str(), times, 0), 0);
  fs::create_directory_symlink(outside_.path(), root() / "a/link");
  ASSERT_EQ(::mkfifo((root() / "a/fifo").c_str(), 0600), 0);

  auto entries = ContainedFolder::open(root(), "a")->entries();
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  const auto& e = *entries;
  EXPECT_EQ(e[0].name, "b");
  EXPECT_EQ(e[0].kind, ContainedFolder::Kind::folder);
  EXPECT_EQ(e[1].name, "fifo");
  EXPECT_EQ(e[1].kind, ContainedFolder::Kind::other);
  EXPECT_EQ(e[2].name, "file");
  EXPECT_EQ(e[2].kind, ContainedFolder::Kind::file);
  EXPECT_EQ(e[2].size, 5u);
  EXPECT_EQ(e[2].modified, Date::fromSecondsSince1970(1700000000));
  EXPECT_EQ(e[3].name, "link");
  EXPECT_EQ(e[3].kind, ContainedFolder::Kind::link);
}

TEST_F(ContainedFolderTest, RemoveFileTakesOnlyARegularFile) {
  put(root() / "a/file");
  fs::create_symlink(outside_ / "victim", root() / "a/link");
  auto folder = ContainedFolder::open(root(), "a");
  ASSERT_TRUE(folder);

  EXPECT_TRUE(folder->removeFile("file"));
  EXPECT_FALSE(fs::exists(root() / "a/file"));
  EXPECT_EQ(errorCode(folder->removeFile("file")), ENOENT);
  EXPECT_EQ(errorCode(folder->removeFile("link")), ELOOP);
  EXPECT_TRUE(fs::is_symlink(root() / "a/link"));
  EXPECT_EQ(errorCode(folder->removeFile("b")), EISDIR);
  EXPECT_TRUE(fs::is_directory(root() / "a/b"));
  EXPECT_EQ(errorCode(folder->removeFile("../a")), EINVAL);
  EXPECT_EQ(errorCode(folder->removeFile("..")), EINVAL);
  EXPECT_TRUE(outsideIntact());
}

TEST_F(ContainedFolderTest, RemoveItemTakesATreeAndLinksInItButNothingTheyPointAt) {
  put(root() / "a/b/file");
  fs::create_directory_symlink(outside_.path(), root() / "a/b/linked");
  fs::create_symlink(outside_ / "victim", root() / "a/fileLink");
  auto folder = ContainedFolder::open(root());
  ASSERT_TRUE(folder);

  EXPECT_TRUE(ContainedFolder::open(root(), "a")->removeItem("fileLink"));
  EXPECT_FALSE(fs::is_symlink(root() / "a/fileLink"));
  EXPECT_TRUE(folder->removeItem("a"));
  EXPECT_FALSE(fs::exists(root() / "a"));
  EXPECT_EQ(errorCode(folder->removeItem("a")), ENOENT);
  EXPECT_TRUE(outsideIntact());

  // A nesting deeper than any of ours is refused, not followed down without bound.
  fs::path deep = root() / "deep";
  for (int level = 0; level < 70; ++level) deep /= "d";
  fs::create_directories(deep);
  EXPECT_EQ(errorCode(folder->removeItem("deep")), ENAMETOOLONG);
}

// The folder stays the one that was opened: a link put in its place afterwards does not redirect
// what is removed through it.
TEST_F(ContainedFolderTest, ALinkSwappedInAfterOpeningDoesNotRedirectARemoval) {
  put(root() / "a/b/victim", "ours");
  auto folder = ContainedFolder::open(root(), "a/b");
  ASSERT_TRUE(folder);
  ASSERT_TRUE(folder->entries());
  fs::rename(root() / "a/b", root() / "a/moved");
  fs::create_directory_symlink(outside_.path() / "b", root() / "a/b");

  EXPECT_TRUE(folder->removeFile("victim"));
  EXPECT_FALSE(fs::exists(root() / "a/moved/victim"));
  EXPECT_TRUE(outsideIntact());
}

}  // namespace
}  // namespace platform
