/*
 * Checks how the vendor identifier is stored and read back. It is a canonical UUID kept at
 * Library/VendorIdentifier inside an app group container, and vendorIdentifier finds that
 * container through the environment. The file is made once with mode 0600, read back in later
 * calls, and replaced when unreadable. Symbolic links are never followed: a link below the
 * container means no identifier and a single log line, and a link at the file's own name is
 * replaced by a real file. Processes that start at the same time must all end with one identifier.
 */
#include "platform/base/vendor_identifier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <set>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/tests/test_support.h"
#include "platform/base/uuid.h"

namespace platform {
namespace {

using test_support::CapturedStandardError;
using test_support::ChildProcess;
using test_support::ScopedEnvironment;
using test_support::TempFolder;
using test_support::treeOf;

// A well-formed identifier planted outside the container. If a result ever equals it, the code has
// read through a link.
constexpr const char* kOutsideIdentifier = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(VendorIdentifierTest, IsMadeOnceAndKeptInTheContainer) {
  TempFolder folder;
  // Pointing the variable at a fresh folder makes vendorIdentifier use it as the container.
  ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", folder.path().string());
  auto first = vendorIdentifier();
  ASSERT_TRUE(first);
  EXPECT_EQ(canonicalUUIDString(*first), *first);  // upper case
  EXPECT_EQ(vendorIdentifier(), first);
  EXPECT_EQ(vendorIdentifierInContainer(folder.path()), first);
  struct stat status {};
  ASSERT_EQ(::stat((folder / "Library/VendorIdentifier").c_str(), &status), 0);
  // Only the owner may read or write the stored identifier.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(VendorIdentifierTest, NothingWithoutAContainer) {
  // With both variables unset there is no container to look in.
  ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", std::nullopt);
  ScopedEnvironment groups("VELL_APP_GROUPS_DIR", std::nullopt);
  EXPECT_EQ(vendorIdentifier(), std::nullopt);
}

TEST(VendorIdentifierTest, ReadsAnExistingOneAndReplacesAnUnreadableOne) {
  TempFolder folder;
  ASSERT_TRUE(createDirectory(folder / "Library"));
  ASSERT_TRUE(writeFileAtomically(folder / "Library/VendorIdentifier",
                                  bytesFromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f\n")));
  // Stored lower-case text with a trailing newline is read back in canonical upper-case form.
  EXPECT_EQ(vendorIdentifierInContainer(folder.path()), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

  ASSERT_TRUE(writeFileAtomically(folder / "Library/VendorIdentifier", bytesFromString("garbage")));
  auto replaced = vendorIdentifierInContainer(folder.path());
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(canonicalUUIDString(*replaced));
  // The replacement is written to the file, so the next read returns the same value.
  EXPECT_EQ(vendorIdentifierInContainer(folder.path()), replaced);
}

// A place below the container replaced by a link to something outside it: no identifier is read,
// made or stored through the link, so there is none, and the link is logged once however often
// the identifier is asked for.
TEST(VendorIdentifierTest, NoneIsReadOrStoredThroughALinkBelowTheContainer) {
  // An empty target links to the outside folder itself. The lock case links to a file that does
  // not exist yet, so following the link would create it outside the container.
  const struct {
    const char* linked;           // below the container
    const char* target;           // below the outside folder
    bool outsideHoldsIdentifier;  // the outside folder has a VendorIdentifier of its own
  } cases[] = {
      {"Library", "", false},
      {"Library", "", true},
      {"Library/VendorIdentifier.lock", "lock", false},  // nothing there yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.linked) + (c.outsideHoldsIdentifier ? " (outside holds one)" : ""));
    TempFolder place;
    const auto container = place / "container";
    const auto outside = place / "outside";
    ASSERT_TRUE(createDirectory(outside));
    ASSERT_TRUE(writeFileAtomically(outside / "victim", bytesFromString("not the container's")));
    if (c.outsideHoldsIdentifier) {
      ASSERT_TRUE(writeFileAtomically(outside / "VendorIdentifier", bytesFromString(std::string(kOutsideIdentifier) + "\n")));
    }
    ASSERT_TRUE(createDirectory((container / c.linked).parent_path()));
    std::filesystem::create_symlink(outside / c.target, container / c.linked);
    // Snapshot of the outside folder, used to prove that nothing there is read into a result,
    // changed or added.
    const auto before = treeOf(outside);
    CapturedStandardError log;

    // Two calls are made so the test can show that the link is logged only once.
    for (int attempt = 0; attempt < 2; ++attempt)
      EXPECT_EQ(vendorIdentifierInContainer(container), std::nullopt) << "attempt " << attempt;

    EXPECT_EQ(treeOf(outside), before) << "nothing changed or added outside";
    EXPECT_TRUE(std::filesystem::is_symlink(container / c.linked));
    EXPECT_EQ(log.countLinesWith("symbolic link " + (container / c.linked).string() + ":"), 1);
  }
}

// A link at the identifier's own name is unreadable like a damaged file: it is replaced by a file of
// the container, and what it points at is neither read nor changed.
TEST(VendorIdentifierTest, ALinkAtItsNameIsReplacedNotFollowed) {
  TempFolder folder;
  const auto outsideFile = folder / "outside";
  ASSERT_TRUE(writeFileAtomically(outsideFile, bytesFromString(std::string(kOutsideIdentifier) + "\n")));
  ASSERT_TRUE(createDirectory(folder / "container/Library"));
  std::filesystem::create_symlink(outsideFile, folder / "container/Library/VendorIdentifier");

  auto made = vendorIdentifierInContainer(folder / "container");
  ASSERT_TRUE(made);
  EXPECT_NE(*made, kOutsideIdentifier);
  EXPECT_EQ(vendorIdentifierInContainer(folder / "container"), made);
  // symlink_status looks at the link itself, so this checks that a real file replaced the link.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "container/Library/VendorIdentifier")));
  EXPECT_EQ(test_support::readTextFile(outsideFile), std::string(kOutsideIdentifier) + "\n");
}

// Six processes start together, and each runs the test peer's vendor-id command on the same folder
// and prints the identifier it gets. They must all print the same value, and it must be the one
// left in the container.
TEST(VendorIdentifierTest, RacingProcessesAgreeOnOne) {
  TempFolder folder;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < 6; ++i)
    children.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{VELL_TEST_PEER, "vendor-id", folder.path().string()}));
  std::set<std::string> seen;
  for (auto& child : children) {
    auto result = child->finish();
    ASSERT_EQ(result.exitCode, 0);
    seen.insert(result.output);
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(*seen.begin(), vendorIdentifierInContainer(folder.path()).value() + "\n");
}

}  // namespace
}  // namespace platform
