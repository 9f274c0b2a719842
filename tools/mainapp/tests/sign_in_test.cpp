// The stand-in main app's sign-in as another program sees it: identities it stores in the shared
// keychain group are read back by the sign-in library of this process, in the library's own form.
#include <gtest/gtest.h>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "platform/security/keychain.h"
#include "tools/mainapp/tests/mainapp_fixture.h"

namespace {

class MainAppSignInTest : public mainapp_test::MainAppFixture {
 protected:
  // The shared keychain is rebuilt from the environment, and the library's cached access group is
  // cleared so that lookups use this keychain.
  void SetUp() override {
    platform::Keychain::setShared(std::make_shared<platform::Keychain>(platform::KeychainSettings::fromEnvironment()));
    SSOKeychain::resetAccessGroupCache();
  }
  // Dropping the keychain and the cache again keeps the next test from reusing this test's values.
  void TearDown() override {
    platform::Keychain::setShared(nullptr);
    SSOKeychain::resetAccessGroupCache();
  }

  // The identities are read through the library as the extension client. On failure the error is
  // reported and an empty map is returned, so later size checks fail instead of crashing.
  SSOIdentityMap readIdentities() {
    std::optional<platform::Error> error;
    auto identities = SSOKeychain::identitiesForConfiguration(SSOConfiguration::make("extension.client"), error);
    EXPECT_TRUE(identities) << (error ? error->description() : "");
    return identities.value_or(SSOIdentityMap{});
  }
};

TEST_F(MainAppSignInTest, AnotherProcessReadsTheIdentitiesTheMainAppStored) {
  // u1's token holds '/', '&' and '=', which must survive the shared item's escaping. u2 is given
  // no token.
  auto run = mainApp("add-account u1 ada@zmail.com --refresh-token 'rt/1&x=y' add-account u2 bo@example.com");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Added account u1 (ada@zmail.com)"), std::string::npos) << run.output;
  // The token itself is never printed.
  EXPECT_EQ(run.output.find("rt/1"), std::string::npos) << run.output;

  auto identities = readIdentities();
  ASSERT_EQ(identities.size(), 2u);
  auto ada = identities.at("u1");
  EXPECT_TRUE(ada->hasValidAuth());
  EXPECT_EQ(ada->userEmail(), "ada@zmail.com");
  EXPECT_EQ(ada->auth()->refreshToken(), "rt/1&x=y");
  // Display indexes follow the order of adding: u1 is 0 and u2 is 1.
  EXPECT_EQ(ada->displayIndex(), 0);
  auto bo = identities.at("u2");
  EXPECT_TRUE(bo->hasValidAuth());
  EXPECT_EQ(bo->displayIndex(), 1);
  ASSERT_TRUE(bo->auth()->refreshToken());
  // An account added without --refresh-token still gets a token, and that token starts with "rt-".
  EXPECT_EQ(bo->auth()->refreshToken()->rfind("rt-", 0), 0u);

  // The item is the shared form: account = user id, data = the three fields, sorted and escaped.
  platform::KeychainQuery query;
  query.service = kSSOKeychainServiceName;
  query.account = "u1";
  query.returnAttributes = query.returnData = true;
  std::vector<platform::KeychainItem> items;
  ASSERT_EQ(platform::Keychain::shared()->copyMatching(query, &items), platform::kKeychainSuccess);
  ASSERT_EQ(items.size(), 1u);
  const std::string data(items[0].data->begin(), items[0].data->end());
  // The keys come in alphabetical order with their values percent-encoded: "/" → %2F, "&" → %26,
  // "=" → %3D, "@" → %40.
  EXPECT_EQ(data, "refreshToken=rt%2F1%26x%3Dy&userEmail=ada%40zmail.com&userID=u1");
  EXPECT_EQ(items[0].accessGroup, "ZANTORTEAM.com.zantor.common.SSO");
  EXPECT_EQ(items[0].accessible, platform::KeychainAccessibility::AfterFirstUnlockThisDeviceOnly);
}

TEST_F(MainAppSignInTest, SigningInAgainUpdatesTheOneItem) {
  ASSERT_EQ(mainApp("add-account u1 ada@zmail.com --refresh-token first").status, 0);
  // Adding the same user id again replaces its token instead of adding a second identity.
  ASSERT_EQ(mainApp("add-account u1 ada@zmail.com --refresh-token second").status, 0);
  auto identities = readIdentities();
  ASSERT_EQ(identities.size(), 1u);
  EXPECT_EQ(identities.at("u1")->auth()->refreshToken(), "second");
}

TEST_F(MainAppSignInTest, AMissingRefreshTokenArgumentIsAUsageError) {
  // A flag with no value is a usage error, which exits with 64.
  EXPECT_EQ(mainApp("add-account u1 ada@zmail.com --refresh-token").status, 64);
}

}  // namespace
