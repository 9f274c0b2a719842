// The extensions' accounts gate against the stand-in account provider: which shared accounts are
// offered and in what order, the scope list, and the authoriser handed out for an account.
#include <gtest/gtest.h>

#include "Extensions/NTRExtensionsAuthManager.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "fetcher/NFKOAuth2SignIn.h"

namespace {

using ssotest::kEmail;
using ssotest::kUserID;
using std::optional;
using std::string;
using std::vector;

class ExtensionsAuthManagerTest : public ssotest::ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    // The manager's client ID is registered so the provider knows this client; the tests later
    // pick out its token requests by this ID.
    provider_->addClient({NTRExtensionsAuthManager::clientID(), ""});
    store(identity_);
  }
  void TearDown() override {
    // Clears any manual clock a test installed, before the base fixture tears down.
    platform::setCurrentClock(nullptr);
    ProviderTest::TearDown();
  }
  void store(const std::shared_ptr<SSOIdentityPrivate>& identity) {
    optional<platform::Error> error;
    // ASSERT in a void helper returns only from the helper; the message, and so the dereference of
    // error, is evaluated only when the write failed.
    ASSERT_TRUE(SSOKeychain::writeIdentity(*identity, error)) << error->description();
  }
  // Turns identities into their user IDs in order, with "?" for an identity without one, so order
  // checks compare plain strings.
  static vector<string> userIDs(const vector<std::shared_ptr<SSOIdentityPrivate>>& identities) {
    vector<string> ids;
    for (const auto& identity : identities) ids.push_back(identity->userID().value_or("?"));
    return ids;
  }
};

TEST_F(ExtensionsAuthManagerTest, AccountsComeLastSelectedFirstAndOnlyWithAValidLogin) {
  // A fixed start time makes every selection time below depend only on the explicit advances of
  // this clock.
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1.7e9));
  platform::setCurrentClock(clock);
  store(signedIn("2002", "bo@zmail.com", "rt-bo"));
  store(signedIn("3003", "cy@zmail.com", "rt-cy"));
  NTRExtensionsAuthManager manager;
  auto map = manager.ssoService()->identities();
  // The fixture's identity plus the two stored here; the map is keyed by user ID, as the at()
  // lookups below rely on.
  ASSERT_EQ(map.size(), 3u);

  // 2002 yesterday, 1001 today; 3003 never.
  manager.ssoService()->markIdentityAsSelected(*map.at("2002"));
  // One day passes, so kUserID is selected after 2002 and must come first.
  clock->advance(86400);
  manager.ssoService()->markIdentityAsSelected(*map.at(kUserID));
  // Most recently selected first, then older selections, then accounts never selected.
  EXPECT_EQ(userIDs(manager.availableIdentities()), (vector<string>{kUserID, "2002", "3003"}));

  // An account that lost its refresh token is left out, even though it was selected last.
  clock->advance(60);
  // 3003 now has the latest selection of all, so only the missing refresh token can explain its
  // absence below.
  manager.ssoService()->markIdentityAsSelected(*map.at("3003"));
  map.at("3003")->auth()->setRefreshToken(std::nullopt);
  EXPECT_EQ(userIDs(manager.availableIdentities()), (vector<string>{kUserID, "2002"}));
}

TEST_F(ExtensionsAuthManagerTest, NoSharedAccountMeansNoneAvailable) {
  // The stored accounts, the fixture's included, are removed through an empty query before the
  // manager is built.
  keychain().remove(platform::KeychainQuery{});
  NTRExtensionsAuthManager manager;
  EXPECT_TRUE(manager.availableIdentities().empty());
}

TEST_F(ExtensionsAuthManagerTest, EveryManagerBuildsTheSameNotesAndEventLogScopes) {
  NTRExtensionsAuthManager first;
  // oauthScopes() is static: it is read after one manager and again after a second, so building
  // another manager must neither change nor duplicate the list.
  auto afterFirst = NTRExtensionsAuthManager::oauthScopes();
  NTRExtensionsAuthManager second;
  const string host = NFKOAuth2ZantorAPIHost();
  const vector<string> expected{"https://" + host + "/auth/tallis", "https://" + host + "/auth/fwlog"};
  EXPECT_EQ(afterFirst, expected);
  EXPECT_EQ(NTRExtensionsAuthManager::oauthScopes(), expected);
  // Each manager's service is configured with the manager's own client ID and requires sign-in.
  EXPECT_TRUE(second.ssoService()->configuration()->requiresSignIn());
  EXPECT_EQ(second.ssoService()->configuration()->clientID(), NTRExtensionsAuthManager::clientID());
}

TEST_F(ExtensionsAuthManagerTest, AnAccountGetsOneAuthoriserThatStampsItsRequestsForBothScopes) {
  NTRExtensionsAuthManager manager;
  // Only the fixture's identity is stored in this test, so index 0 is that identity.
  auto identity = manager.availableIdentities().at(0);
  ssotest::Recorded<std::shared_ptr<SSOAuthorization>, optional<platform::Error>> first, second;
  manager.authorizeIdentity(identity, first.callback());
  // Signed-in identities are answered at once, on the calling thread.
  ASSERT_EQ(first.calls(), 1);
  manager.authorizeIdentity(identity, second.callback());
  ASSERT_EQ(second.calls(), 1);
  ASSERT_TRUE(first.get<0>());
  EXPECT_FALSE(first.get<1>());
  // The second request is answered with the very same authoriser object, not an equal copy.
  EXPECT_EQ(first.get<0>(), second.get<0>());
  EXPECT_EQ(first.get<0>()->identity()->userID(), kUserID);
  EXPECT_EQ(first.get<0>()->scopes(), NTRExtensionsAuthManager::oauthScopes());

  // The authoriser really stamps a request with a token the provider issued for this client.
  auto request = std::make_shared<platform::UrlRequest>(*platform::Url::parse("https://notes.test/notes/v1/changes"));
  ssotest::Recorded<optional<platform::Error>> stamped;
  first.get<0>()->authorizeRequest(request, stamped.callback());
  // Stamping may finish later, so the test waits for the callback before reading the header.
  ASSERT_TRUE(stamped.wait());
  EXPECT_FALSE(stamped.get<0>());
  // value_or("?") keeps a missing token from ending the test abruptly; the header then fails to
  // match.
  EXPECT_EQ(request->valueForHttpHeaderField("Authorization"), "Bearer " + first.get<0>()->accessToken().value_or("?"));
  // The service refreshes profiles with the library's own client meanwhile: find this client's request.
  std::optional<std::map<string, string>> ours;
  // Several token requests may have been made; the last one carrying this client's ID is the one
  // checked.
  for (const auto& request : provider_->requestsTo(accountprovider::kIssueTokenPath)) {
    auto form = accountprovider::AccountProvider::parseForm(request.body);
    if (form && (*form)["client_id"] == NTRExtensionsAuthManager::clientID()) ours = form;
  }
  ASSERT_TRUE(ours);
  EXPECT_NE((*ours)["scope"].find("/auth/tallis"), string::npos);
  EXPECT_NE((*ours)["scope"].find("/auth/fwlog"), string::npos);
}

TEST_F(ExtensionsAuthManagerTest, AMissingIdentityIsAnErrorWithoutAuthoriser) {
  NTRExtensionsAuthManager manager;
  ssotest::Recorded<std::shared_ptr<SSOAuthorization>, optional<platform::Error>> result;
  // A null identity is answered synchronously, with an error and without an authoriser.
  manager.authorizeIdentity(nullptr, result.callback());
  ASSERT_EQ(result.calls(), 1);
  EXPECT_FALSE(result.get<0>());
  ASSERT_TRUE(result.get<1>());
  EXPECT_EQ(result.get<1>()->domain(), "com.zantor.sso");
}

}  // namespace
