#include "platform/security/keychain_file.h"

#include <gtest/gtest.h>

namespace platform::keychain_file {
namespace {

GroupContents sample() {
  GroupContents contents;
  contents.accessGroup = "TEAM.com.zantor.common.SSO";
  KeychainItem first;
  first.service = "com.zantor.common.SSO";
  first.account = "12345";
  first.accessGroup = contents.accessGroup;
  first.accessible = KeychainAccessibility::AfterFirstUnlockThisDeviceOnly;
  first.data = bytesFromString(std::string("refresh\0token", 13));
  KeychainItem second;
  second.service = "";
  second.account = "OAuth";
  second.accessGroup = contents.accessGroup;
  second.accessible = KeychainAccessibility::Always;
  second.generic = "OAuth";
  contents.items = {first, second};
  return contents;
}

Key keyOf(std::uint8_t fill) {
  Key key;
  key.fill(fill);
  return key;
}

TEST(KeychainFileTest, SealedContentsOpenWithTheirKeyOnly) {
  GroupContents contents = sample();
  Bytes file = seal(contents, keyOf(7));
  EXPECT_EQ(open(file, keyOf(7)), contents);
  EXPECT_EQ(open(file, keyOf(8)), std::nullopt);
  // A fresh nonce each time: the same contents never give the same bytes.
  EXPECT_NE(seal(contents, keyOf(7)), file);
}

TEST(KeychainFileTest, PayloadDecoderRefusesMalformedBytes) {
  Bytes payload = encodePayload(sample());
  ASSERT_EQ(decodePayload(payload), sample());

  Bytes trailing = payload;
  trailing.push_back(0);
  Bytes cut(payload.begin(), payload.end() - 1);
  Bytes hugeCount = payload;
  // The item count follows the group name (4-byte length + 26 bytes).
  hugeCount[30] = hugeCount[31] = hugeCount[32] = hugeCount[33] = 0xFF;
  Bytes badFlags = payload;
  badFlags[34] = 0x80;
  Bytes badAccessibility = payload;
  // First item: flags, service (4 + 21), account (4 + 5), then the accessibility byte.
  badAccessibility[34 + 1 + 25 + 9] = 99;
  Bytes longString = payload;
  longString[35] = 0xFF;  // the service's length now runs past the end

  for (const Bytes& bad : {trailing, cut, hugeCount, badFlags, badAccessibility, longString, Bytes{}})
    EXPECT_EQ(decodePayload(bad), std::nullopt);
}

}  // namespace
}  // namespace platform::keychain_file
