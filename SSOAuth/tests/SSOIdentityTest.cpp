/*
 * Tests how an identity is written to and read back from its keychain item, the optional data kept
 * beside it, and its hash, equality and last-used date text. The fixture builds keychain items
 * straight from a form string and writes optional data directly, so a test can give a loaded
 * identity exact, partial or damaged keychain contents. The optional data covers the cached
 * library access token, the full name and the service bits, each read through SSOKeychain and the
 * identity.
 */
#include "SSOAuth/SSOIdentity.h"

#include <gtest/gtest.h>

#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "platform/base/date_formatter.h"
#include "platform/base/keyed_archive.h"

namespace {

using ssotest::bytes;
using ssotest::text;

class SSOIdentityTest : public ssotest::KeychainTest {
 protected:
  // An identity item as the keychain returns it.
  platform::KeychainItem item(const std::string& form) {
    platform::KeychainItem item;
    item.service = kSSOKeychainServiceName;
    item.account = "acct";
    item.data = bytes(form);
    return item;
  }

  // The identity may be null, which stores data not tied to a user ID, as read by an identity that
  // has none.
  void storeOptional(const std::string& key, const platform::Bytes& data, const SSOIdentity* identity) {
    std::optional<platform::Error> error;
    ASSERT_TRUE(SSOKeychain::setOptionalData(data, key, identity, error));
  }

  // Archives a dictionary with accessToken and expirationDate, the shape the loader reads back as
  // a cached token.
  platform::Bytes tokenCache(const std::string& token, platform::Date expiry) {
    return *platform::archivedData(platform::ArchiveObject(
        platform::ArchiveObject::Dictionary{{"accessToken", token}, {"expirationDate", expiry}}));
  }
};

TEST_F(SSOIdentityTest, ReservedCharactersSurviveTheKeychainForm) {
  auto identity = signedIn("id/1&2=3", "a+b@zmail.com", "1/rt&x=y%z");
  auto stored = identity->keychainItem();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->account, "id/1&2=3");
  const std::string form = text(*stored->data);
  // Reserved characters are percent-encoded in each value ("/" as %2F, "&" as %26, "=" as %3D, "%"
  // as %25, "+" as %2B, "@" as %40) and the fields come in name order.
  EXPECT_EQ(form, "refreshToken=1%2Frt%26x%3Dy%25z&userEmail=a%2Bb%40zmail.com&userID=id%2F1%262%3D3");

  auto loaded = SSOIdentityPrivate::make(configuration_, item(form));
  EXPECT_TRUE(loaded->hasValidAuth());
  EXPECT_EQ(loaded->userID(), "id/1&2=3");
  EXPECT_EQ(loaded->userEmail(), "a+b@zmail.com");
  EXPECT_EQ(loaded->auth()->refreshToken(), "1/rt&x=y%z");
  EXPECT_EQ(text(*loaded->keychainItem()->data), form);  // canonical text comes back unchanged
  EXPECT_TRUE(loaded->isEqual(identity));
}

TEST_F(SSOIdentityTest, AnItemWithoutUserIDLoadsWithoutCredentialAndItsNameUnderAll) {
  storeOptional(kSSOKeychainOptionalDataKeyFullName, bytes("Somebody"), nullptr);
  // Without userID the refresh token is dropped too, and the unknown extra field is ignored; the
  // full name stored with no identity is still read.
  auto loaded = SSOIdentityPrivate::make(configuration_, item("refreshToken=rt&userEmail=a%40zmail.com&extra=1"));
  EXPECT_FALSE(loaded->hasValidAuth());
  EXPECT_FALSE(loaded->userID());
  EXPECT_FALSE(loaded->auth()->refreshToken());  // all three or none
  EXPECT_EQ(loaded->userFullName(), "Somebody");
  EXPECT_FALSE(loaded->keychainItem());
  EXPECT_TRUE(loaded->isSignedIn());
}

TEST_F(SSOIdentityTest, OnlyAnUnexpiredCachedAccessTokenIsLoaded) {
  auto owner = signedIn("u1", "a@zmail.com", "rt");
  const std::string form = text(*owner->keychainItem()->data);
  auto now = platform::Date::now();

  // A token valid for 600 more seconds is loaded with the identity.
  storeOptional(kSSOKeychainOptionalDataAccessToken, tokenCache("at-live", now.addingSeconds(600)), owner.get());
  auto live = SSOIdentityPrivate::make(configuration_, item(form));
  EXPECT_EQ(live->auth()->accessToken(), "at-live");

  storeOptional(kSSOKeychainOptionalDataAccessToken, tokenCache("at-old", now.addingSeconds(-1)), owner.get());
  auto expired = SSOIdentityPrivate::make(configuration_, item(form));
  // A token expired by one second is not loaded, but its cache stays in the keychain.
  EXPECT_FALSE(expired->auth()->accessToken());
  EXPECT_TRUE(SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataAccessToken, owner.get()));  // left in place

  // A damaged cache is dropped.
  storeOptional(kSSOKeychainOptionalDataAccessToken, bytes("not an archive"), owner.get());
  auto damaged = SSOIdentityPrivate::make(configuration_, item(form));
  EXPECT_TRUE(damaged->hasValidAuth());
  EXPECT_FALSE(damaged->auth()->accessToken());
  EXPECT_FALSE(SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataAccessToken, owner.get()));
}

TEST_F(SSOIdentityTest, TheLibraryAccessTokenIsCachedOnlyWhileValid) {
  auto identity = signedIn("u1", "a@zmail.com", "rt");
  identity->auth()->setAccessToken(std::string("at-1"));
  // A token that expired five seconds ago is not written to the keychain.
  identity->auth()->setExpirationDate(platform::Date::now().addingSeconds(-5));
  identity->writeLibraryAccessToken();
  EXPECT_FALSE(SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataAccessToken, identity.get()));

  identity->auth()->setExpirationDate(platform::Date::now().addingSeconds(3600));
  identity->writeLibraryAccessToken();
  auto reloaded = SSOIdentityPrivate::make(configuration_, *identity->keychainItem());
  EXPECT_EQ(reloaded->auth()->accessToken(), "at-1");
}

TEST_F(SSOIdentityTest, ServiceBitsAnswerPropertyQuestions) {
  auto identity = signedIn("u1", "a@zmail.com", "rt");
  EXPECT_FALSE(identity->identityPropertyForKey(kSSOIdentityPropertyKeyUCA));
  // With the bits "mail" and "uca" stored, a listed key answers true and an unlisted one false;
  // with no bits stored the answer is empty.
  identity->saveServiceBits(std::vector<std::string>{"mail", "uca"});
  EXPECT_EQ(identity->identityPropertyForKey("uca"), true);
  EXPECT_EQ(identity->identityPropertyForKey("docs"), false);
  // An archive of something else reads as no list, and is left alone.
  storeOptional(kSSOKeychainOptionalDataServices,
                *platform::archivedData(platform::ArchiveObject(platform::ArchiveObject::Array{std::int64_t{1}})),
                identity.get());
  EXPECT_FALSE(identity->serviceBits());
  EXPECT_TRUE(SSOKeychain::optionalDataForKey(kSSOKeychainOptionalDataServices, identity.get()));
}

TEST_F(SSOIdentityTest, TheHashReadsTheLeadingDigitsOfTheUserID) {
  // Each pair is a user ID and its expected hash; "-15x" expects -15 cast to unsigned, and text
  // with no leading digits gives 0.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"123456789012345678901", 12345678}, {"42", 4}, {"7", 0}, {"-15x", static_cast<std::uint64_t>(-15)},
      {"abc", 0},
  };
  for (const auto& [userID, hash] : cases) EXPECT_EQ(signedIn(userID, "a@zmail.com", "rt")->hash(), hash) << userID;
}

TEST_F(SSOIdentityTest, EqualityIsUserIDAndRefreshToken) {
  // Only user ID and refresh token count: a different email still compares equal, a different
  // refresh token does not.
  EXPECT_TRUE(signedIn("u1", "a@zmail.com", "rt")->isEqual(signedIn("u1", "other@zmail.com", "rt")));
  EXPECT_FALSE(signedIn("u1", "a@zmail.com", "rt1")->isEqual(signedIn("u1", "a@zmail.com", "rt2")));
  auto noToken = SSOIdentityPrivate::make(configuration_);
  noToken->auth()->setUserID(std::string("u1"));
  auto alsoNoToken = SSOIdentityPrivate::make(configuration_);
  alsoNoToken->auth()->setUserID(std::string("u1"));
  // Two identities with the same user ID and no refresh token are equal, while comparing with null
  // gives false.
  EXPECT_TRUE(noToken->isEqual(alsoNoToken));
  EXPECT_FALSE(noToken->isEqual(nullptr));
}

TEST_F(SSOIdentityTest, AfterItsAuthIsClearedTheIdentityStillKnowsItsUserID) {
  auto identity = signedIn("u1", "a@zmail.com", "rt");
  EXPECT_EQ(identity->userID(), "u1");
  auto hashed = identity->hashedUserID();
  // Clearing auth drops the email but keeps the user ID and its hashed form, and the description
  // shows "(null)" before the user ID.
  identity->setAuth(nullptr);
  EXPECT_EQ(identity->userID(), "u1");
  EXPECT_FALSE(identity->userEmail());
  EXPECT_FALSE(identity->hasValidAuth());
  EXPECT_EQ(identity->hashedUserID(), hashed);
  EXPECT_NE(identity->description().find("(null) u1>"), std::string::npos) << identity->description();
}

TEST(SSOLastUsedDateTest, IsWrittenAlikeWhateverTheUserLanguage) {
  // Under an Arabic locale the text must still use only ASCII digits, "-", "+", ":" and spaces, be
  // 24 characters long and parse back to the same date.
  platform::test_support::ScopedEnvironment language("LANG", std::string("ar_EG.UTF-8"));
  const auto date = platform::Date::fromSecondsSince1970(1700000000);
  const std::string text = SSOLastUsedDateFormatter().string(date);
  EXPECT_EQ(text.find_first_not_of("0123456789-+: "), std::string::npos) << text;
  EXPECT_EQ(text.size(), 24u) << text;
  EXPECT_EQ(SSOLastUsedDateFormatter().date(text), date);
}

TEST_F(SSOIdentityTest, ANewIdentityUsesTheLibraryClientForTheLoginScope) {
  auto identity = SSOIdentityPrivate::make(configuration_);
  // A new identity has no display index, can be selected, and uses the library client with the
  // login scope and the /o/oauth2/token endpoint.
  EXPECT_EQ(identity->displayIndex(), kSSOIdentityNoDisplayIndex);
  EXPECT_TRUE(identity->canSelect());
  EXPECT_EQ(identity->auth()->clientID(), configuration_->libraryClientID());
  EXPECT_EQ(identity->auth()->scope(), kSSOLoginScope);
  ASSERT_TRUE(identity->auth()->tokenURL());
  EXPECT_EQ(identity->auth()->tokenURL()->path(), "/o/oauth2/token");
}

}  // namespace
