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

using test_support::ChildProcess;
using test_support::ScopedEnvironment;
using test_support::TempFolder;

TEST(VendorIdentifierTest, IsMadeOnceAndKeptInTheContainer) {
  TempFolder folder;
  ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", folder.path().string());
  auto first = vendorIdentifier();
  ASSERT_TRUE(first);
  EXPECT_EQ(canonicalUUIDString(*first), *first);  // upper case
  EXPECT_EQ(vendorIdentifier(), first);
  EXPECT_EQ(vendorIdentifierInContainer(folder.path()), first);
  struct stat status {};
  ASSERT_EQ(::stat((folder / "Library/VendorIdentifier").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(VendorIdentifierTest, NothingWithoutAContainer) {
  ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", std::nullopt);
  ScopedEnvironment groups("VELL_APP_GROUPS_DIR", std::nullopt);
  EXPECT_EQ(vendorIdentifier(), std::nullopt);
}

TEST(VendorIdentifierTest, ReadsAnExistingOneAndReplacesAnUnreadableOne) {
  TempFolder folder;
  ASSERT_TRUE(createDirectory(folder / "Library"));
  ASSERT_TRUE(writeFileAtomically(folder / "Library/VendorIdentifier",
                                  bytesFromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f\n")));
  EXPECT_EQ(vendorIdentifierInContainer(folder.path()), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

  ASSERT_TRUE(writeFileAtomically(folder / "Library/VendorIdentifier", bytesFromString("garbage")));
  auto replaced = vendorIdentifierInContainer(folder.path());
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(canonicalUUIDString(*replaced));
  EXPECT_EQ(vendorIdentifierInContainer(folder.path()), replaced);
}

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
