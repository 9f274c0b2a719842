/*
 * Checks the text form of a stored identity. formText percent-encodes each value and joins the
 * three fields sorted by name. fromFormText reads that text back. Any text that lacks a non-empty,
 * decodable value for one of the three fields yields no credential.
 */
#include "SSOAuth/keychain/SSOSharedKeychain.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(SSOIdentityCredentialTest, FormTextIsSortedAndEncodedAndReadsBack) {
  SSOIdentityCredential credential{"1/x y&z", "Ada.Lovelace@Example.com", "1001"};
  // The slash, space, ampersand and at sign all come out percent-encoded, so no value can break
  // the field separators.
  EXPECT_EQ(credential.formText(), "refreshToken=1%2Fx%20y%26z&userEmail=Ada.Lovelace%40Example.com&userID=1001");
  auto read = SSOIdentityCredential::fromFormText(credential.formText());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->refreshToken, credential.refreshToken);
  EXPECT_EQ(read->userEmail, credential.userEmail);
  EXPECT_EQ(read->userID, credential.userID);
}

TEST(SSOIdentityCredentialTest, TextsWithoutAllThreeFieldsHoldNoCredential) {
  for (const char* text : {"", "userEmail=a%40b.c&userID=1", "refreshToken=&userEmail=a%40b.c&userID=1",
                           "refreshToken=t&userEmail=a%40b.c&userID=%ZZ", "not a form"}) {
    EXPECT_FALSE(SSOIdentityCredential::fromFormText(text)) << text;
  }
  // Order, extra fields and case of the values do not matter.
  EXPECT_TRUE(SSOIdentityCredential::fromFormText("userID=1&extra=x&userEmail=a%40b.c&refreshToken=T"));
}

}  // namespace
