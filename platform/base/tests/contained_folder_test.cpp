// Folders opened, listed, written and cleaned below a trusted root without leaving it through a
// link.
#include "platform/base/contained_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// A root with a folder tree of its own, and a folder outside it that links may point at.
class ContainedFolderTest : public ::testing::Test {
 protected:
  // Each test starts with root/a/b and two files named victim outside the root, one at the top and
  // one in outside/b, so outsideIntact can tell whether anything reached past the root.
  void SetUp() override {
    fs::create_directories(root() / "a/b");
    fs::create_directories(outside_.path() / "b");
    put(outside_ / "victim");
    put(outside_.path() / "b" / "victim");
  }
  // Writes through the library's own atomic write. ASSERT_TRUE in this void helper ends only the
  // helper, not the calling test.
  static void put(const fs::path& path, const std::string& text = "x") {
    ASSERT_TRUE(writeFileAtomically(path, Bytes(text.begin(), text.end())));
  }
  // The root sits one level inside folder_, so a link to it can be made beside it, as the
  // root-through-a-link test does.
  fs::path root() const { return folder_ / "root"; }
  bool outsideIntact() const {
    return fs::exists(outside_ / "victim") && fs::exists(outside_.path() / "b" / "victim");
  }
  // Gives 0 for success and the errno-style code otherwise, so success and each kind of failure
  // can be compared in one EXPECT_EQ.
  template <class T>
  static int errorCode(const Expected<T>& result) {
    return result ? 0 : static_cast<int>(result.error().code());
  }
  // Returns a marker instead of failing, so a missing file shows up as a mismatched text in the
  // expectation that uses it.
  static std::string text(const fs::path& path) {
    auto bytes = readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)";
  }
  // The names in a folder, to show that nothing was left behind (no temporary file).
  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    // Sorted so the comparison with a literal list does not depend on the order the directory
    // yields its entries.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Holds the root; removed with its contents when the fixture ends.
  TempFolder folder_;
  // A separate temporary folder that links are pointed at; it is outside the root for every test.
  TempFolder outside_;
};

TEST_F(ContainedFolderTest, ALinkAtAnyLevelBelowTheRootIsNotOpened) {
  struct Case {
    const char* linked;    // replaced by a link to the outside folder
    const char* relative;  // opened below the root
  } cases[] = {{"a", "a"}, {"a", "a/b"}, {"a/b", "a/b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.linked) + " opening " + c.relative);
    // Each case rebuilds a/b and then replaces the linked level with a folder link to outside_, so
    // no case sees what an earlier one left.
    fs::remove_all(root() / "a");
    fs::create_directories(root() / "a/b");
    fs::remove_all(root() / c.linked);
    fs::create_directory_symlink(outside_.path(), root() / c.linked);
    // Both a link as the last component and a link one level above it fail with ELOOP, and the
    // description names a symbolic link.
    auto opened = ContainedFolder::open(root(), c.relative);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code(), ELOOP);
    EXPECT_NE(opened.error().localizedDescription().find("symbolic link"), std::string::npos);
  }
}

TEST_F(ContainedFolderTest, TheRootIsTrustedAsGivenAndBadPathsAreRefused) {
  // The root itself may be reached through a link: configured leads to root, and the opened path
  // keeps the name as given.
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
  // With no relative path, a missing root gives ENOENT.
  EXPECT_EQ(ContainedFolder::open(folder_ / "none").error().code(), ENOENT);
}

TEST_F(ContainedFolderTest, EntriesAreListedWithoutFollowingLinks) {
  put(root() / "a/file", "12345");
  // A whole-second modification time, so the listing's modified field can be compared exactly with
  // a Date.
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root() / "a/file").c_str(), times, 0), 0);
  fs::create_directory_symlink(outside_.path(), root() / "a/link");
  // A fifo is a fourth kind that is neither file, folder nor link.
  ASSERT_EQ(::mkfifo((root() / "a/fifo").c_str(), 0600), 0);

  auto entries = ContainedFolder::open(root(), "a")->entries();
  ASSERT_TRUE(entries);
  // The expected order is by name: b, fifo, file, link.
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
  // The link is listed as a link, not as the folder it points at.
  EXPECT_EQ(e[3].kind, ContainedFolder::Kind::link);
}

TEST_F(ContainedFolderTest, RemoveFileTakesOnlyARegularFile) {
  put(root() / "a/file");
  fs::create_symlink(outside_ / "victim", root() / "a/link");
  auto folder = ContainedFolder::open(root(), "a");
  ASSERT_TRUE(folder);

  EXPECT_TRUE(folder->removeFile("file"));
  EXPECT_FALSE(fs::exists(root() / "a/file"));
  // After the file is gone, the same call gives ENOENT. A link gives ELOOP and stays, a folder
  // gives EISDIR and stays, and any name with '..' gives EINVAL.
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

  // Removing a link to a file takes the link alone; outsideIntact below shows the file it pointed
  // at is still there.
  EXPECT_TRUE(ContainedFolder::open(root(), "a")->removeItem("fileLink"));
  EXPECT_FALSE(fs::is_symlink(root() / "a/fileLink"));
  // The whole tree a goes, including the folder link a/b/linked, without anything in outside_
  // being removed.
  EXPECT_TRUE(folder->removeItem("a"));
  EXPECT_FALSE(fs::exists(root() / "a"));
  // Once the tree is gone, a second removal reports ENOENT.
  EXPECT_EQ(errorCode(folder->removeItem("a")), ENOENT);
  EXPECT_TRUE(outsideIntact());

  // A nesting deeper than any of ours is refused, not followed down without bound.
  fs::path deep = root() / "deep";
  // Seventy nested folders named d, deeper than removeItem accepts, so it answers ENAMETOOLONG.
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
  // The opened folder is renamed away, and a link to outside_/b, which also holds a file named
  // victim, takes its old name.
  fs::rename(root() / "a/b", root() / "a/moved");
  fs::create_directory_symlink(outside_.path() / "b", root() / "a/b");

  // The removal goes through the folder held open, so it takes a/moved/victim and leaves
  // outside_/b/victim.
  EXPECT_TRUE(folder->removeFile("victim"));
  EXPECT_FALSE(fs::exists(root() / "a/moved/victim"));
  EXPECT_TRUE(outsideIntact());
}

TEST_F(ContainedFolderTest, MakeMakesTheMissingFoldersButNoneThroughALink) {
  // The missing levels new and deeper are both made, and the returned folder's path is the one
  // asked for.
  auto made = ContainedFolder::make(root(), "a/new/deeper");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->path(), root() / "a/new/deeper");
  EXPECT_TRUE(fs::is_directory(root() / "a/new/deeper"));
  // A folder made on the way gets owner-only permission bits.
  EXPECT_EQ(fs::status(root() / "a/new").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(ContainedFolder::make(root(), "a/new")) << "a folder already there is opened";

  put(root() / "a/file");
  fs::create_directory_symlink(outside_.path(), root() / "a/link");
  struct Case {
    const char* relative;
    int code;
  } cases[] = {{"a/link", ELOOP}, {"a/link/made", ELOOP}, {"a/file/made", ENOTDIR}, {"a/../made", EINVAL}};
  for (const Case& c : cases) {
    auto refused = ContainedFolder::make(root(), c.relative);
    ASSERT_FALSE(refused) << c.relative;
    EXPECT_EQ(refused.error().code(), c.code) << c.relative;
  }
  // Nothing is made outside or at the root by the refused calls.
  EXPECT_FALSE(fs::exists(outside_ / "made"));
  EXPECT_FALSE(fs::exists(root() / "made"));
  // A missing root gives ENOENT: make creates folders below the root but never the root.
  EXPECT_EQ(errorCode(ContainedFolder::make(folder_ / "none", "a")), ENOENT) << "the root is not made";
}

// A link at a file's name, to a file outside or to a name outside where nothing is yet: no
// operation reads, writes, makes or removes anything through it.
TEST_F(ContainedFolderTest, FileOperationsNeverGoThroughALinkAtTheName) {
  using Access = ContainedFolder::Access;
  using Creation = ContainedFolder::Creation;
  auto folder = ContainedFolder::open(root(), "a");
  ASSERT_TRUE(folder);
  struct Case {
    const char* name;
    std::function<int()> operation;
    int code;
  } cases[] = {
      {"open existing", [&] { return errorCode(folder->openFile("link", Access::read, Creation::existing)); }, ELOOP},
      {"open or make", [&] { return errorCode(folder->openFile("link", Access::readWrite, Creation::ifMissing)); }, ELOOP},
      {"make new", [&] { return errorCode(folder->openFile("link", Access::readWrite, Creation::newOnly)); }, EEXIST},
      {"read", [&] { return errorCode(folder->readFile("link", 1024)); }, ELOOP},
      {"remove", [&] { return errorCode(folder->removeFile("link")); }, ELOOP},
  };
  // Each operation is tried with a link to an existing outside file and with a link to a name
  // outside where nothing exists yet, where creating through the link would make a new file
  // outside.
  for (const char* target : {"victim", "absent"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " with a link to " + target);
      // The link is remade before each case, so a case that removed or replaced it cannot pass the
      // next one by accident.
      fs::remove(root() / "a/link");
      fs::create_symlink(outside_ / target, root() / "a/link");
      EXPECT_EQ(c.operation(), c.code);
      EXPECT_TRUE(fs::is_symlink(root() / "a/link"));
      // The outside file keeps its text and the absent name is never created.
      EXPECT_EQ(text(outside_ / "victim"), "x");
      EXPECT_FALSE(fs::exists(outside_ / "absent"));
    }
  }

  // An atomic write replaces the link itself.
  ASSERT_TRUE(folder->writeFileAtomically("link", Bytes{'n', 'e', 'w'}));
  // The name now holds a regular file with the new bytes, while the file the link pointed at still
  // holds x.
  EXPECT_FALSE(fs::is_symlink(root() / "a/link"));
  EXPECT_EQ(text(root() / "a/link"), "new");
  EXPECT_TRUE(outsideIntact());
  EXPECT_EQ(text(outside_ / "victim"), "x");
}

TEST_F(ContainedFolderTest, OpenFileOpensOnlyARegularFileAsAsked) {
  using Access = ContainedFolder::Access;
  using Creation = ContainedFolder::Creation;
  put(root() / "a/file", "old");
  ASSERT_EQ(::mkfifo((root() / "a/fifo").c_str(), 0600), 0);
  auto folder = ContainedFolder::open(root(), "a");
  ASSERT_TRUE(folder);
  struct Case {
    const char* name;
    Creation creation;
    int code;
  } cases[] = {{"fifo", Creation::existing, EINVAL},  // never waited on for a writer
               {"fifo", Creation::ifMissing, EINVAL},
               {"b", Creation::existing, EISDIR},
               {"b", Creation::newOnly, EEXIST},
               {"file", Creation::newOnly, EEXIST},
               {"none", Creation::existing, ENOENT},
               {"..", Creation::ifMissing, EINVAL},
               {"x/y", Creation::ifMissing, EINVAL}};
  // A fifo gives EINVAL with either creation, a folder gives EISDIR, or EEXIST under newOnly, a
  // missing name with existing gives ENOENT, and '..' or a slash gives EINVAL.
  for (const Case& c : cases)
    EXPECT_EQ(errorCode(folder->openFile(c.name, Access::read, c.creation)), c.code) << c.name;
  // The ifMissing case with '..' and the existing case with none made nothing at a/none.
  EXPECT_FALSE(fs::exists(root() / "a/none"));

  // An existing file is opened as it is; a missing one is made with the mode asked for.
  auto existing = folder->openFile("file", Access::readWrite, Creation::ifMissing);
  // ifMissing on an existing file opens it without truncating, so its first byte is still 'o' from
  // "old".
  ASSERT_TRUE(existing);
  char first = 0;
  EXPECT_EQ(::pread(existing->get(), &first, 1, 0), 1);
  EXPECT_EQ(first, 'o');
  // The umask is set to 0 so the requested 0640 reaches the file unchanged, and it is restored
  // right after the call.
  const mode_t previousMask = ::umask(0);
  auto made = folder->openFile("new", Access::readWrite, Creation::newOnly, 0640);
  ::umask(previousMask);
  ASSERT_TRUE(made);
  EXPECT_EQ(::write(made->get(), "ab", 2), 2);
  struct stat status {};
  ASSERT_EQ(::stat((root() / "a/new").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(text(root() / "a/new"), "ab");
  auto readOnly = folder->openFile("new", Access::read, Creation::existing);
  ASSERT_TRUE(readOnly);
  // A file opened for reading only refuses a write.
  EXPECT_LT(::write(readOnly->get(), "c", 1), 0);
}

TEST_F(ContainedFolderTest, WriteFileAtomicallyReplacesTheFileAndLeavesNothingElse) {
  auto folder = ContainedFolder::open(root(), "a");
  ASSERT_TRUE(folder);
  ASSERT_TRUE(folder->writeFileAtomically("file", Bytes{'o', 'n', 'e'}));
  // The second write passes a mode, and the replacing file carries 0644.
  ASSERT_TRUE(folder->writeFileAtomically("file", Bytes{'t', 'w', 'o'}, 0644));
  EXPECT_EQ(text(root() / "a/file"), "two");
  struct stat status {};
  ASSERT_EQ(::stat((root() / "a/file").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);

  // Over a folder the write fails with EISDIR and leaves the folder. A name with '..' gives
  // EINVAL.
  EXPECT_EQ(errorCode(folder->writeFileAtomically("b", Bytes{'x'})), EISDIR);
  EXPECT_TRUE(fs::is_directory(root() / "a/b"));
  EXPECT_EQ(errorCode(folder->writeFileAtomically("../file", Bytes{'x'})), EINVAL);
  EXPECT_EQ(names(root() / "a"), (std::vector<std::string>{"b", "file"})) << "no temporary file is left";
}

// The folder stays the one that was opened: a link put in its place afterwards leads neither a
// write nor a new file outside.
TEST_F(ContainedFolderTest, ALinkSwappedInAfterOpeningDoesNotRedirectAWrite) {
  auto folder = ContainedFolder::open(root(), "a/b");
  ASSERT_TRUE(folder);
  fs::rename(root() / "a/b", root() / "a/moved");
  fs::create_directory_symlink(outside_.path() / "b", root() / "a/b");

  // The atomic write and the newly made file both land in a/moved, the folder held open.
  // outside_/b gets neither.
  EXPECT_TRUE(folder->writeFileAtomically("victim", Bytes{'n', 'e', 'w'}));
  EXPECT_TRUE(folder->openFile("made", ContainedFolder::Access::readWrite, ContainedFolder::Creation::newOnly));
  EXPECT_EQ(text(root() / "a/moved/victim"), "new");
  EXPECT_TRUE(fs::exists(root() / "a/moved/made"));
  EXPECT_EQ(text(outside_.path() / "b" / "victim"), "x");
  EXPECT_FALSE(fs::exists(outside_.path() / "b" / "made"));
}

TEST_F(ContainedFolderTest, ReadFileReadsAWholeFileUpToItsBound) {
  put(root() / "a/four", "1234");
  put(root() / "a/empty", "");
  auto folder = ContainedFolder::open(root(), "a");
  ASSERT_TRUE(folder);
  // The bound is inclusive: a four-byte file reads with bound 4 and gives EFBIG with bound 3.
  auto four = folder->readFile("four", 4);
  ASSERT_TRUE(four);
  EXPECT_EQ(std::string(four->begin(), four->end()), "1234");
  EXPECT_EQ(errorCode(folder->readFile("four", 3)), EFBIG);
  // An empty file reads with bound 0 as an empty byte vector.
  auto empty = folder->readFile("empty", 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(errorCode(folder->readFile("none", 10)), ENOENT);
  // Reading a folder gives EISDIR, not its contents.
  EXPECT_EQ(errorCode(folder->readFile("b", 10)), EISDIR);
}

// A file this program made and holds is removed only while the name is still that file: what
// another program put at the name meanwhile stays.
TEST_F(ContainedFolderTest, RemoveFileIfSameTakesOnlyTheFileHeld) {
  using Access = ContainedFolder::Access;
  using Creation = ContainedFolder::Creation;
  auto folder = ContainedFolder::open(root(), "a");
  ASSERT_TRUE(folder);
  // Made with newOnly, so the handle is on the file this test created at claim.
  auto held = folder->openFile("claim", Access::read, Creation::newOnly);
  ASSERT_TRUE(held);
  EXPECT_TRUE(folder->isSameFile("claim", *held));

  // The atomic write puts a different file at the name. The old handle no longer matches, removal
  // is refused with ESTALE, and the new content stays.
  ASSERT_TRUE(folder->writeFileAtomically("claim", Bytes{'o', 't', 'h', 'e', 'r'}));
  EXPECT_FALSE(folder->isSameFile("claim", *held));
  EXPECT_EQ(errorCode(folder->removeFileIfSame("claim", *held)), ESTALE);
  EXPECT_EQ(text(root() / "a/claim"), "other");

  auto again = folder->openFile("claim", Access::read, Creation::existing);
  ASSERT_TRUE(again);
  // The fresh handle matches, so the file is removed. Afterwards the name matches nothing, and a
  // second removal gives ENOENT.
  EXPECT_TRUE(folder->removeFileIfSame("claim", *again));
  EXPECT_FALSE(fs::exists(root() / "a/claim"));
  EXPECT_FALSE(folder->isSameFile("claim", *again));
  EXPECT_EQ(errorCode(folder->removeFileIfSame("claim", *again)), ENOENT);

  // A link at the name is never the file held, and stays.
  fs::create_symlink(outside_ / "victim", root() / "a/claim");
  // A handle on the very file the link points at still does not match the name, because the link
  // is not followed. The result is ESTALE and the link stays.
  auto victim = ContainedFolder::open(outside_.path());
  ASSERT_TRUE(victim);
  auto outsideFile = victim->openFile("victim", Access::read, Creation::existing);
  ASSERT_TRUE(outsideFile);
  EXPECT_EQ(errorCode(folder->removeFileIfSame("claim", *outsideFile)), ESTALE);
  EXPECT_TRUE(fs::is_symlink(root() / "a/claim"));
  EXPECT_TRUE(outsideIntact());
}

// A folder's lock is held by the open folder that took it, against every other open of the folder
// (another program's, as here another object's): shared beside shared, exclusive alone; it ends
// when its holder closes the folder.
TEST_F(ContainedFolderTest, AFolderLockHoldsAgainstOtherOpensOfTheFolderUntilItsHolderCloses) {
  using Lock = ContainedFolder::LockKind;
  // Each call is a separate open of root/a, so these objects hold and contend for the lock as
  // separate opens would.
  auto opened = [&] {
    auto folder = ContainedFolder::open(root(), "a");
    EXPECT_TRUE(folder);
    return std::move(folder.value());
  };
  // "held", "refused", or the error.
  auto lock = [](ContainedFolder& folder, Lock kind) -> std::string {
    auto locked = folder.tryLock(kind);
    // A failed attempt returns the error's description; otherwise the bool says whether the lock
    // was granted.
    if (!locked) return locked.error().description();
    return *locked ? "held" : "refused";
  };
  // Kept in an optional so reset() can close this folder in the middle of the test.
  std::optional<ContainedFolder> sharing = opened();
  ContainedFolder otherSharing = opened();
  ContainedFolder removing = opened();
  EXPECT_EQ(lock(*sharing, Lock::shared), "held");
  EXPECT_EQ(lock(otherSharing, Lock::shared), "held");
  EXPECT_EQ(lock(removing, Lock::exclusive), "refused") << "while the folder is shared";
  // Closing one shared holder is not enough while the other still holds its shared lock.
  sharing.reset();
  EXPECT_EQ(lock(removing, Lock::exclusive), "refused") << "while one holder is left";
  otherSharing = opened();  // the old object's folder closes, and its lock ends
  // With both shared holders closed, the exclusive lock is granted.
  EXPECT_EQ(lock(removing, Lock::exclusive), "held");
  EXPECT_EQ(lock(otherSharing, Lock::shared), "refused") << "while the folder is held alone";
}

// A folder held open is the one at its name until it is removed, even when another is made there.
TEST_F(ContainedFolderTest, IsSameFolderTellsTheFolderHeldFromOneMadeAgainAtItsName) {
  auto parent = ContainedFolder::open(root());
  auto held = ContainedFolder::open(root(), "a/b");
  ASSERT_TRUE(parent && held);
  // Opens a from the parent, giving the folder in which the name b is compared.
  auto inA = parent->folder("a");
  ASSERT_TRUE(inA);
  // Only b in a is the held folder. a in the root is a different folder, and a name with '..' is
  // never the folder.
  EXPECT_TRUE(inA->isSameFolder("b", *held));
  EXPECT_FALSE(parent->isSameFolder("a", *held));
  EXPECT_FALSE(inA->isSameFolder("../a", *held));
  // Once b is removed, and even after a new b is made in its place, the name no longer is the
  // folder held.
  fs::remove(root() / "a/b");
  EXPECT_FALSE(inA->isSameFolder("b", *held));
  fs::create_directory(root() / "a/b");
  EXPECT_FALSE(inA->isSameFolder("b", *held));
  fs::remove(root() / "a/b");
  // b becomes a link back to a, so the name leads to the very folder compared with, yet is still
  // not that folder.
  fs::create_directory_symlink(root() / "a", root() / "a/b");
  EXPECT_FALSE(inA->isSameFolder("b", *inA)) << "a link to it is not the folder";
}

// The names an atomic write gives its temporary file, and only those, are told as such.
TEST(AtomicWriteTemporaryName, OnlyTheTemporaryFilesFormIsOne) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {{".tmp-0123456789abcdef", true}, {".tmp-ffffffff00000000", true},
               {".tmp-0123456789ABCDEF", false}, {".tmp-0123456789abcde", false},
               {".tmp-0123456789abcdef0", false}, {".tmp-0123456789abcdeg", false},
               {"tmp-0123456789abcdef0", false}, {"context", false},
               {"1700000000123", false}, {"", false}};
  // Only ".tmp-" followed by exactly sixteen lowercase hexadecimal digits counts. Uppercase,
  // fifteen or seventeen digits, a non-hex letter, a missing dot and unrelated names do not.
  for (const auto& c : cases) EXPECT_EQ(isAtomicWriteTemporaryName(c.name), c.temporary) << c.name;
}

TEST_F(ContainedFolderTest, MoveFileMovesAFileIntoAnotherFolderButNeverOverAnything) {
  put(root() / "a/file", "moved");
  put(root() / "a/taken", "stays here");
  put(root() / "a/b/taken", "stays there");
  fs::create_symlink(outside_ / "victim", root() / "a/link");
  auto from = ContainedFolder::open(root(), "a");
  auto to = ContainedFolder::open(root(), "a/b");
  ASSERT_TRUE(from && to);

  // moveFile puts the file into to under the same name and takes it from from.
  ASSERT_TRUE(from->moveFile("file", *to));
  EXPECT_FALSE(fs::exists(root() / "a/file"));
  EXPECT_EQ(text(root() / "a/b/file"), "moved");
  // A name already taken in to gives EEXIST, and both files keep their texts.
  EXPECT_EQ(errorCode(from->moveFile("taken", *to)), EEXIST);
  EXPECT_EQ(text(root() / "a/taken"), "stays here");
  EXPECT_EQ(text(root() / "a/b/taken"), "stays there");
  // A link gives ELOOP, stays where it was, and nothing appears in b. A missing name gives ENOENT.
  EXPECT_EQ(errorCode(from->moveFile("link", *to)), ELOOP);
  EXPECT_TRUE(fs::is_symlink(root() / "a/link"));
  EXPECT_FALSE(fs::exists(root() / "a/b/link"));
  EXPECT_EQ(errorCode(from->moveFile("none", *to)), ENOENT);
  EXPECT_TRUE(outsideIntact());
}

// /dev/shm is a separate file system from the temporary folder on most machines.
TEST_F(ContainedFolderTest, MoveFileCopiesAcrossFileSystemsAndRemovesTheOriginalOnlyOnceCopied) {
  const fs::path other = "/dev/shm";
  struct stat here {}, there {};
  // Skipped unless /dev/shm and the temporary folder have different device numbers, which is when
  // a rename cannot move the file and a copy is needed.
  if (::stat(folder_.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system to move to";
  // The folder name carries the process id so simultaneous runs keep apart, and it is cleared
  // first in case an earlier run left it.
  const fs::path target = other / ("vell_contained_move_" + std::to_string(::getpid()));
  fs::remove_all(target);
  fs::create_directories(target);
  // A 200000-byte file with mode 0640. Both the content and the mode are checked after the move,
  // so the copy must carry the whole content and the permission bits.
  put(root() / "a/file", std::string(200000, 'm'));
  put(root() / "a/taken", "stays here");
  put(target / "taken", "stays there");
  ASSERT_EQ(::chmod((root() / "a/file").c_str(), 0640), 0);
  auto from = ContainedFolder::open(root(), "a");
  auto to = ContainedFolder::open(target);
  ASSERT_TRUE(from && to);

  auto moved = from->moveFile("file", *to);
  EXPECT_TRUE(moved) << moved.error().description();
  EXPECT_FALSE(fs::exists(root() / "a/file"));
  EXPECT_EQ(text(target / "file"), std::string(200000, 'm'));
  struct stat status {};
  ASSERT_EQ(::stat((target / "file").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // Across file systems a taken name is not overwritten either, and the copy leaves no temporary
  // file in the target.
  EXPECT_EQ(errorCode(from->moveFile("taken", *to)), EEXIST);
  EXPECT_EQ(text(root() / "a/taken"), "stays here");
  EXPECT_EQ(text(target / "taken"), "stays there");
  EXPECT_EQ(names(target), (std::vector<std::string>{"file", "taken"})) << "no temporary file is left";
  // The target lies outside the temporary folders, so nothing else would remove it.
  fs::remove_all(target);
}

}  // namespace
}  // namespace platform
