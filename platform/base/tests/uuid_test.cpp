/*
 * Checks that new UUID strings are 36 characters long, already in canonical upper-case form,
 * marked as version 4 and distinct from each other. It also checks that canonicalUUIDString
 * upper-cases well-formed text and returns no value for malformed text.
 */
#include "platform/base/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(UUIDTest, NewUUIDsAreCanonicalVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string uuid = makeUUIDString();
    ASSERT_EQ(uuid.size(), 36u);
    EXPECT_EQ(canonicalUUIDString(uuid), uuid);
    // Character 14 is the version digit, and character 19 is the variant digit, one of 8, 9, A or
    // B in upper case.
    EXPECT_EQ(uuid[14], '4');
    EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos);
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, CanonicalFormRejectsMalformedText) {
  EXPECT_EQ(canonicalUUIDString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // Each of these is rejected: empty text, hex with no hyphens, a non-hex letter, and an
  // underscore where a hyphen belongs.
  for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                          "E621E1F8-C36C-495A-93FC_0C247A3E6E5F"})
    EXPECT_FALSE(canonicalUUIDString(bad).has_value()) << bad;
}

}  // namespace
}  // namespace platform
