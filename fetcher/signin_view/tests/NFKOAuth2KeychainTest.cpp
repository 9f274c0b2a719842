// The sign-in's keychain items and the saved grant, on a keychain in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "fetcher/signin_view/NFKOAuth2Keychain.h"
#include "fetcher/signin_view/NFKOAuth2ViewControllerTouch.h"
#include "fetcher/signin_view/tests/SignInViewTestSupport.h"

namespace {

using platform::Error;

// Each of read, remove and set refuses an empty service, an empty account or both, failing with
// -1301 in the keychain error domain.
TEST_F(TemporaryKeychainTest, EmptyNamesAreRefusedWith1301) {
  auto keychain = NFKOAuth2Keychain::defaultKeychain();
  struct Case {
    std::string service;
    std::string account;
  };
  for (const Case& c : {Case{"", "OAuth"}, Case{"item", ""}, Case{"", ""}}) {
    std::optional<Error> error;
    EXPECT_FALSE(keychain->passwordForService(c.service, c.account, &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(kNFKOAuth2KeychainErrorDomain, -1301));
    error.reset();
    EXPECT_FALSE(keychain->removePasswordForService(c.service, c.account, &error));
    EXPECT_TRUE(error && error->code() == -1301);
    error.reset();
    EXPECT_FALSE(keychain->setPassword("secret", c.service, std::nullopt, c.account, &error));
    EXPECT_TRUE(error && error->code() == -1301);
  }
}

// A missing item reads as not-found, and a second set replaces the first even with a different
// accessibility.
TEST_F(TemporaryKeychainTest, SettingReplacesAndAnEmptyPasswordDeletesWith1301) {
  auto keychain = NFKOAuth2Keychain::defaultKeychain();
  std::optional<Error> error;
  EXPECT_FALSE(keychain->passwordForService("item", "OAuth", &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), platform::kKeychainItemNotFound);
  ASSERT_TRUE(keychain->setPassword("first", "item", std::nullopt, "OAuth"));
  ASSERT_TRUE(keychain->setPassword("second", "item", platform::KeychainAccessibility::WhenUnlocked, "OAuth"));
  EXPECT_EQ(keychain->passwordForService("item", "OAuth"), "second");
  error.reset();
  // An empty password fails with -1301 yet removes the stored value, as the read below shows.
  EXPECT_FALSE(keychain->setPassword("", "item", std::nullopt, "OAuth", &error));
  EXPECT_TRUE(error && error->is(kNFKOAuth2KeychainErrorDomain, -1301));
  EXPECT_FALSE(keychain->passwordForService("item", "OAuth"));
  // Items of other services and accounts stay.
  ASSERT_TRUE(keychain->setPassword("kept", "other", std::nullopt, "OAuth"));
  // Removing an item that was never set returns false and leaves other services' items in place.
  EXPECT_TRUE(keychain->removePasswordForService("item2", "OAuth") == false);
  EXPECT_EQ(keychain->passwordForService("other", "OAuth"), "kept");
  // The key is a prefix that does not change, followed by service and account with nothing between
  // them.
  EXPECT_EQ(NFKOAuth2Keychain::keyForService("svc", "acct"), "com.zantor.NFKOAuth.svcacct");
}

// An item written straight to the platform keychain under the same service and account, without
// the sign-in's tag, is not read back as the sign-in's password.
TEST_F(TemporaryKeychainTest, AnItemWithoutTheOAuthTagIsNotTheSignInsItem) {
  platform::KeychainItem foreign;
  foreign.service = "item";
  foreign.account = "OAuth";
  foreign.data = platform::Bytes{'x'};
  ASSERT_EQ(platformKeychain_->add(foreign), platform::kKeychainSuccess);
  EXPECT_FALSE(NFKOAuth2Keychain::defaultKeychain()->passwordForService("item", "OAuth"));
}

class SavedGrantTest : public SignInViewTest {};

// Saving under the same name twice keeps only the second grant. Reading it back restores its
// refresh token, client and provider but no access token, and that is still enough for
// canAuthorizeNow.
TEST_F(SavedGrantTest, SavingReplacesAndReadingBackGivesTheRefreshTokenWithoutTheAccessToken) {
  auto first = makeRefreshableAuth();
  first->setAccessToken(std::string("access-1"));
  ASSERT_TRUE(NFKOAuth2ViewControllerTouch::saveParamsToKeychainForName("notes", first));
  auto second = makeRefreshableAuth();
  second->setAccessToken(std::string("access-2"));
  ASSERT_TRUE(NFKOAuth2ViewControllerTouch::saveParamsToKeychainForName("notes", second));

  std::optional<Error> error;
  auto restored = NFKOAuth2ViewControllerTouch::authForZantorFromKeychainForName("notes", kClientID, kClientSecret, &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(restored->refreshToken(), second->refreshToken());
  EXPECT_FALSE(restored->accessToken());
  EXPECT_EQ(restored->serviceProvider(), "Zantor");
  EXPECT_EQ(restored->clientID(), kClientID);
  EXPECT_TRUE(restored->canAuthorizeNow());

  // Removal succeeds only once. Reading afterwards still returns an object, but one that cannot
  // authorise, along with a not-found error.
  EXPECT_TRUE(NFKOAuth2ViewControllerTouch::removeAuthFromKeychainForName("notes"));
  EXPECT_FALSE(NFKOAuth2ViewControllerTouch::removeAuthFromKeychainForName("notes"));
  auto none = NFKOAuth2ViewControllerTouch::authForZantorFromKeychainForName("notes", kClientID, kClientSecret, &error);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->canAuthorizeNow());
  EXPECT_TRUE(error && error->code() == platform::kKeychainItemNotFound);
}

// Saving a grant that cannot authorise fails with TokenUnavailable and still deletes the item
// saved before it.
TEST_F(SavedGrantTest, AGrantThatCannotAuthoriseIsNotSavedAndTheOldItemGoes) {
  ASSERT_TRUE(NFKOAuth2ViewControllerTouch::saveParamsToKeychainForName("notes", makeRefreshableAuth()));
  std::optional<Error> error;
  EXPECT_FALSE(NFKOAuth2ViewControllerTouch::saveParamsToKeychainForName("notes", std::nullopt, makeAuth(), &error));
  EXPECT_TRUE(error && error->is(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorTokenUnavailable));
  EXPECT_FALSE(NFKOAuth2Keychain::defaultKeychain()->passwordForService("notes", "OAuth"));
}

}  // namespace
