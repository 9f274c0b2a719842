// The sign-in service: accounts from the shared keychain with the re-read rule and list-change
// notifications, the order of last selection, the authoriser cache, account removal and the
// "invalid_grant" rule.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "fetcher/NFKOAuth2Authentication.h"
#include "platform/base/notification_center.h"
#include "platform/base/process_info.h"

namespace {

using accountprovider::CannedFailure;
using ssotest::kEmail;
using ssotest::kUserID;
using std::optional;
using std::string;
using std::vector;

using ssotest::kNotesScope;
using ssotest::kLogScope;

// The identity-list changes one service posts.
class ListChanges {
 public:
  // Registering in the constructor records only the notifications posted while this object lives.
  // The observer captures this, so the destructor must remove it.
  ListChanges() {
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        kSSOAuthIdentityListDidChange, nullptr, nullptr, [this](const platform::Notification& note) {
          // Every list-change notification must reach its observers on the main thread, whichever
          // thread caused it.
          EXPECT_TRUE(platform::isMainThread());
          auto list = [&](const char* key) {
            // A missing key reads as an empty vector, so added and removed always grow together,
            // one entry per notification.
            const auto* ids = platform::infoValue<vector<string>>(note.userInfo, key);
            return ids ? *ids : vector<string>{};
          };
          added.push_back(list(kSSOAuthIdentityListUserIDsAddedKey));
          removed.push_back(list(kSSOAuthIdentityListUserIDsRemovedKey));
        });
  }
  ~ListChanges() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
  vector<vector<string>> added, removed;

 private:
  platform::NotificationCenter::ObserverToken token_;
};

class SSOServiceTest : public ssotest::ProviderTest {
 protected:
  void store(const std::shared_ptr<SSOIdentityPrivate>& identity) {
    std::optional<platform::Error> error;
    // error is dereferenced only when the write fails, because gtest evaluates the streamed
    // message only on failure.
    ASSERT_TRUE(SSOKeychain::writeIdentity(*identity, error)) << error->description();
  }
  std::shared_ptr<SSOService> makeService(bool extension) {
    // The flag is set on the shared configuration before the service is made, and it decides
    // whether each listing rereads the keychain.
    configuration_->setAppExtension(extension);
    return SSOService::make(configuration_);
  }
  optional<string> storedRefreshToken(const string& userID) {
    std::optional<platform::Error> error;
    auto stored = SSOKeychain::identitiesForConfiguration(configuration_, error);
    // No list and no entry for the user both read as "no token stored".
    if (!stored || !stored->contains(userID)) return std::nullopt;
    return stored->at(userID)->auth()->refreshToken();
  }
};

TEST_F(SSOServiceTest, InsideAnExtensionEveryListingRereadsTheKeychain) {
  // Both modes run in one test. The removals at the end of each pass leave the keychain empty, so
  // the next pass starts with only the account that store() writes.
  for (bool extension : {true, false}) {
    store(identity_);
    ListChanges changes;
    auto service = makeService(extension);
    // Making a service loads the keychain and posts one notification adding the stored user.
    ASSERT_EQ(changes.added.size(), 1u);
    EXPECT_EQ(changes.added[0], vector<string>{kUserID});
    auto loaded = service->identities().at(kUserID);

    store(signedIn("2002", "bo@zmail.com", "rt-bo"));
    auto map = service->identities();
    // Only the extension service sees the item written after it was made, because there every
    // listing rereads the keychain.
    EXPECT_EQ(map.size(), extension ? 2u : 1u);
    // Accounts present before and after keep their objects.
    EXPECT_EQ(map.at(kUserID), loaded);
    // The order list never reloads.
    EXPECT_EQ(service->identitiesSortedBySelectionDate().size(), extension ? 2u : 1u);
    if (!extension) {
      // Another service of the process reporting a change makes the list stale.
      auto other = makeService(false);
      // Marking the other service stale makes its next listing reload, which is how it finds 2002.
      other->setAreIdentitiesStale(true);
      EXPECT_EQ(other->identities().size(), 2u);
      // Posted with the other service as sender, so the first service takes it as a change made
      // elsewhere and rereads on its next listing.
      platform::NotificationCenter::defaultCenter().post(kSSOAuthIdentityListDidChange, other);
      EXPECT_EQ(service->identities().size(), 2u);
    }
    for (const auto& id : {string(kUserID), string("2002")}) {
      std::optional<platform::Error> ignored;
      (void)SSOKeychain::removeIdentity(*signedIn(id, "x@zmail.com", "rt"), ignored);
    }
  }
}

TEST_F(SSOServiceTest, AnEmptyKeychainEmptiesTheMapAndReportsEveryRemovedAccount) {
  store(identity_);
  store(signedIn("2002", "bo@zmail.com", "rt-bo"));
  auto service = makeService(true);
  ASSERT_EQ(service->identities().size(), 2u);
  // An empty query matches every item, clearing the keychain without the service knowing.
  keychain().remove(platform::KeychainQuery{});
  ListChanges changes;
  std::optional<platform::Error> error;
  // An empty keychain is not an error. The reread drops both accounts and reports them in one
  // notification, in the order shown.
  EXPECT_TRUE(service->identitiesWithError(&error).empty());
  EXPECT_FALSE(error);
  ASSERT_EQ(changes.removed.size(), 1u);
  EXPECT_EQ(changes.removed[0], (vector<string>{kUserID, "2002"}));
}

TEST_F(SSOServiceTest, TheLastSelectedAccountComesFirstAndUndatedOnesLast) {
  // A manual clock makes the selection dates exact. It is reset at the end so later tests use the
  // real clock.
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1.7e9));
  platform::setCurrentClock(clock);
  store(identity_);
  store(signedIn("2002", "bo@zmail.com", "rt-bo"));
  store(signedIn("3003", "cy@zmail.com", "rt-cy"));
  auto service = makeService(false);
  auto map = service->identities();
  // 3003 is selected at 1.7e9 seconds and 1001 sixty seconds later. 2002 is never selected, so it
  // sorts after both dated accounts.
  service->markIdentityAsSelected(*map.at("3003"));
  clock->advance(60);
  service->markIdentityAsSelected(*map.at(kUserID));
  auto sorted = service->identitiesSortedBySelectionDate();
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0]->userID(), kUserID);
  EXPECT_EQ(sorted[1]->userID(), "3003");
  EXPECT_EQ(sorted[2]->userID(), "2002");
  EXPECT_EQ(service->recentlySelectedIdentity(), map.at(kUserID));
  platform::setCurrentClock(nullptr);
}

TEST_F(SSOServiceTest, ANewSignedInAccountTakesTheNextDisplayIndex) {
  auto service = makeService(false);
  ListChanges changes;
  std::shared_ptr<SSOIdentityPrivate> output;
  std::optional<platform::Error> error;
  // Display indexes start at 1 and each new account takes the next one, so the second account gets
  // 2.
  ASSERT_TRUE(service->writeAndAuthorizeIdentity(identity_, output, error));
  EXPECT_EQ(output, identity_);
  EXPECT_EQ(identity_->displayIndex(), 1);
  auto second = signedIn("2002", "bo@zmail.com", "rt-bo");
  ASSERT_TRUE(service->writeAndAuthorizeIdentity(second, output, error));
  EXPECT_EQ(second->displayIndex(), 2);
  // The same user again: the map's object, with the new login, and no notification.
  auto again = signedIn(kUserID, kEmail, "rt-new");
  // A user already in the map keeps that map's object: the new login is copied into it, and no
  // list-change notification is posted.
  ASSERT_TRUE(service->writeAndAuthorizeIdentity(again, output, error));
  EXPECT_EQ(output, identity_);
  EXPECT_EQ(identity_->auth()->refreshToken(), "rt-new");
  EXPECT_EQ(changes.added.size(), 2u);
}

TEST_F(SSOServiceTest, OneAuthoriserPerAccountAndScopeSet) {
  auto service = makeService(false);
  // The cache key ignores scope order, but the authoriser keeps the order it was first asked with,
  // as checked below.
  auto first = service->authorizationForIdentity(identity_, {"b", "a"});
  EXPECT_EQ(service->authorizationForIdentity(identity_, {"a", "b"}), first);
  EXPECT_EQ(first->scopes(), (vector<string>{"b", "a"}));
  EXPECT_NE(service->authorizationForIdentity(signedIn("2002", "bo@zmail.com", "rt"), {"a", "b"}), first);
  // A user id or scope holding the key's separators never meets another account's authoriser.
  auto colon = signedIn("1001:a", "c@zmail.com", "rt");
  auto colonAuthorizer = service->authorizationForIdentity(colon, {"b"});
  EXPECT_NE(service->authorizationForIdentity(identity_, {"a b"}), colonAuthorizer);
  EXPECT_NE(service->authorizationForIdentity(identity_, {"a:b"}), colonAuthorizer);

  // Forgetting drops every authoriser of the user, and only of that user.
  auto other = service->authorizationForIdentity(identity_, {"c"});
  // Drops the entries for both scope sets of 1001 but leaves the "1001:a" account's authoriser
  // cached.
  service->removeCachedAuthorizersForIdentity(*identity_);
  EXPECT_NE(service->authorizationForIdentity(identity_, {"a", "b"}), first);
  EXPECT_NE(service->authorizationForIdentity(identity_, {"c"}), other);
  EXPECT_EQ(service->authorizationForIdentity(colon, {"b"}), colonAuthorizer);
}

TEST_F(SSOServiceTest, ForgettingRevokesAndRemovesTheAccountEverywhere) {
  store(identity_);
  auto service = makeService(false);
  auto identity = service->identities().at(kUserID);
  ListChanges changes;
  ssotest::Recorded<optional<platform::Error>> done;
  std::atomic<bool> onMain{false};
  // The recorder's callback is copied into the lambda, so its shared state stays alive for the
  // answer.
  auto callback = done.callback();
  (void)service->forgetIdentity(identity, [&, callback](optional<platform::Error> error) {
    onMain = platform::isMainThread();
    callback(error);
  });
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(done.get<0>());
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(provider_->isRevoked(refreshToken_));
  EXPECT_FALSE(storedRefreshToken(kUserID));
  EXPECT_TRUE(service->identities().empty());
  // The removal notification can arrive after the completion callback, so the main loop runs until
  // it appears.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !changes.removed.empty(); }));
  EXPECT_EQ(changes.removed[0], vector<string>{kUserID});
}

TEST_F(SSOServiceTest, AnItemRewrittenWithAnotherRefreshTokenSurvivesTheForget) {
  store(identity_);
  auto service = makeService(false);
  auto identity = service->identities().at(kUserID);
  // Another program signs the account in again meanwhile.
  store(signedIn(kUserID, kEmail, "rt-other-program"));
  ssotest::Recorded<optional<platform::Error>> done;
  (void)service->forgetIdentity(identity, done.callback());
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(done.get<0>());
  EXPECT_TRUE(provider_->isRevoked(refreshToken_));
  // The token the service knew is revoked, but the keychain item now holds another token and is
  // left in place.
  EXPECT_EQ(storedRefreshToken(kUserID), "rt-other-program");
}

TEST_F(SSOServiceTest, AFailedRevocationKeepsTheAccount) {
  store(identity_);
  auto service = makeService(false);
  auto identity = service->identities().at(kUserID);
  // The revocation endpoint answers with a server error.
  setBehaviour([](accountprovider::Behaviour& b) { b.revocationFailure = CannedFailure::ServerError; });
  ssotest::Recorded<optional<platform::Error>> done;
  (void)service->forgetIdentity(identity, done.callback());
  ASSERT_TRUE(done.wait(60));
  EXPECT_TRUE(done.get<0>());
  // Nothing was removed: the stored token, the map entry and the identity's auth object all
  // remain.
  EXPECT_EQ(storedRefreshToken(kUserID), refreshToken_);
  EXPECT_EQ(service->identities().size(), 1u);
  EXPECT_TRUE(identity->auth());
}

// A token fetch refused with "invalid_grant" forgets the account; any other failure keeps it.
TEST_F(SSOServiceTest, OnlyAnInvalidGrantForgetsTheAccount) {
  struct Case {
    CannedFailure failure;
    bool forgotten;
  } cases[] = {{CannedFailure::ServerError, false}, {CannedFailure::InvalidGrant, true}};
  for (const auto& c : cases) {
    store(identity_);
    auto service = makeService(false);
    auto identity = service->identities().at(kUserID);
    // c is captured by reference, which is fine because setBehaviour applies the change before
    // returning.
    setBehaviour([&](accountprovider::Behaviour& b) { b.issueTokenFailure = c.failure; });
    auto authorizer = service->authorizationForIdentity(identity, {kNotesScope, kLogScope});
    ssotest::Recorded<optional<platform::Error>> answer;
    authorizer->authorizeRequest(std::make_shared<platform::UrlRequest>(*platform::Url::parse("https://notes.test/")),
                                 answer.callback());
    ASSERT_TRUE(answer.wait(60));
    // Both failures report an error to the request's caller; only what happens afterwards differs.
    EXPECT_TRUE(answer.get<0>());
    if (c.forgotten) {
      // Forgetting runs after the callback, so the test runs the main loop for up to 20 seconds
      // until the keychain item is gone.
      ASSERT_TRUE(platform::runMainLoopUntil([&] { return !storedRefreshToken(kUserID); }, 20));
      EXPECT_TRUE(provider_->isRevoked(refreshToken_));
      ASSERT_TRUE(platform::runMainLoopUntil([&] { return service->identities().empty(); }));
    } else {
      // Runs the main loop for 0.1 seconds with no stop condition, so any queued forget would have
      // run before the checks below.
      platform::runMainLoopUntil([] { return false; }, 0.1);
      EXPECT_EQ(storedRefreshToken(kUserID), refreshToken_);
      EXPECT_EQ(service->identities().size(), 1u);
    }
  }
}

TEST_F(SSOServiceTest, ARejectedLoginRefreshForgetsTheAccount) {
  store(identity_);
  auto service = makeService(false);
  auto identity = service->identities().at(kUserID);
  // The grant is revoked before the authoriser's first refresh, so the token request is refused.
  provider_->revoke(refreshToken_);  // the provider no longer accepts the login grant
  auto authorizer = service->authorizationForIdentity(identity, {kNotesScope});
  ssotest::Recorded<optional<platform::Error>> answer;
  authorizer->authorizeRequest(std::make_shared<platform::UrlRequest>(*platform::Url::parse("https://notes.test/")),
                               answer.callback());
  ASSERT_TRUE(answer.wait(60));
  EXPECT_TRUE(answer.get<0>());
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !storedRefreshToken(kUserID); }, 20));
}

// A login refresh whose ID token names a new e-mail rewrites the account; the same notification
// from an authoriser changes nothing.
TEST_F(SSOServiceTest, ALoginRefreshTakesTheIDTokensEmailAndServices) {
  store(identity_);
  auto service = makeService(false);
  auto identity = service->identities().at(kUserID);
  // {"email":"new@zmail.com","services":["uca"]}
  identity->auth()->setParameter(platform::json::Value("h.eyJlbWFpbCI6Im5ld0B6bWFpbC5jb20iLCJzZXJ2aWNlcyI6WyJ1Y2EiXX0.s"),
                                 "id_token");
  auto& center = platform::NotificationCenter::defaultCenter();
  // With the authoriser as sender, the stored e-mail stays kEmail: only the auth object's own
  // refresh rewrites the account.
  center.post(kNFKOAuth2AccessTokenRefreshed, service->authorizationForIdentity(identity, {kNotesScope}));
  std::optional<platform::Error> error;
  EXPECT_EQ(SSOKeychain::identitiesForConfiguration(configuration_, error)->at(kUserID)->userEmail(), kEmail);

  center.post(kNFKOAuth2AccessTokenRefreshed, identity->auth());
  EXPECT_EQ(SSOKeychain::identitiesForConfiguration(configuration_, error)->at(kUserID)->userEmail(), "new@zmail.com");
  // The "uca" entry in the claims' services sets this property to true.
  EXPECT_EQ(identity->identityPropertyForKey(kSSOIdentityPropertyKeyUCA), true);
}

TEST_F(SSOServiceTest, IDTokenClaimsNeedThreePartsAndAJSONObjectInTheMiddle) {
  // {"email":"a@b.c"} in URL-safe base64 without padding.
  const string claims = "eyJlbWFpbCI6ImFAYi5jIn0";
  struct Case {
    string token;
    bool decoded;
  } cases[] = {
      {"h." + claims + ".s", true}, {"h." + claims, false}, {"h." + claims + ".s.x", false},
      {"h..s", false},              {"", false},            {"h.bm90IGpzb24.s", false},
  };
  for (const auto& c : cases) {
    auto dictionary = SSOService::profileDictionaryFromIDToken(c.token);
    // Only the first case decodes. Two parts, four parts, an empty middle, an empty token and the
    // last case's middle all give null.
    EXPECT_EQ(dictionary != nullptr, c.decoded) << c.token;
    if (dictionary) {
      EXPECT_EQ(*dictionary->find("email")->string(), "a@b.c");
    }
  }
}

}  // namespace

namespace {

TEST_F(SSOServiceTest, SignInHandsTheSameAccountBackOnTheMainThread) {
  auto service = makeService(true);
  ssotest::Recorded<std::shared_ptr<SSOIdentityPrivate>, optional<platform::Error>> onMain;
  service->signInIdentity(identity_, onMain.callback());
  // On the main thread the answer comes at once.
  ASSERT_EQ(onMain.calls(), 1);
  EXPECT_EQ(onMain.get<0>(), identity_);
  EXPECT_FALSE(onMain.get<1>());

  ssotest::Recorded<std::shared_ptr<SSOIdentityPrivate>, optional<platform::Error>> fromWorker;
  std::atomic<bool> answeredOnMain{false};
  auto record = fromWorker.callback();
  // From a worker thread the answer is posted to the main thread. join returns first, and wait()
  // then runs the main loop so the answer can be delivered.
  std::thread([&] {
    service->signInIdentity(identity_, [&, record](auto identity, auto error) {
      answeredOnMain = platform::isMainThread();
      record(identity, error);
    });
  }).join();
  ASSERT_TRUE(fromWorker.wait());
  EXPECT_TRUE(answeredOnMain);
  EXPECT_EQ(fromWorker.get<0>(), identity_);
}

}  // namespace
