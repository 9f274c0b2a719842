// The interactive and external sign-in over the stand-in provider on loopback: what each way of
// failing gives the caller (one table), the start mark that ignores a second sign-in, signing a
// known account in again, and the outside browser's return through the open-URL entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOServiceExternalAuthState.h"
#include "SSOAuth/WebSignIn/tests/SSOSignInFlowSupport.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "platform/base/json_reader.h"
#include "platform/base/notification_center.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace {

using accountprovider::Behaviour;
using accountprovider::CannedFailure;
using flowtest::StandInBrowserSignIn;
using flowtest::StandInUIDelegate;
using flowtest::UserAction;
using platform::Error;
using ssotest::Recorded;

// The scheme is set on both the configuration and the StandInBrowserSignIn settings in SetUp, so
// the callback URLs the service builds and those the browser hands back share it. The open-URL
// test reuses it with a wrong path.
constexpr const char* kAppScheme = "com.zantor.vell.test";
// A second account, added in SetUp next to the fixture's own user. Cases approve it to cause an
// account mismatch, and the second-sign-in test approves it so the two sign-ins' identities can be
// told apart.
constexpr const char* kOtherUserID = "1002";
constexpr const char* kOtherEmail = "bob@zmail.com";

using SignInRecord = Recorded<std::shared_ptr<SSOIdentityPrivate>, std::optional<Error>>;

// Gives each test a fresh service with external sign-in enabled. The StandInBrowserSignIn settings
// are reset and wired so that the browser's return reaches the service through its open-URL entry,
// as a real app's would.
class SSOInteractiveSignInTest : public ssotest::ProviderTest {
 protected:
  // ProviderTest::SetUp comes first because provider_, configuration_ and folder_ come from it.
  // The scheme and the external-browser switch are set before SSOService::make builds the service
  // from the configuration.
  void SetUp() override {
    ProviderTest::SetUp();
    provider_->addAccount({kOtherUserID, kOtherEmail, true, "Bob"});
    provider_->setApprovingAccount(std::string(ssotest::kUserID));
    configuration_->setApplicationScheme(kAppScheme);
    configuration_->setEnableSafariVC(true);
    service_ = SSOService::make(configuration_);
    // The browser settings are process-wide, so they are cleared to defaults here. Otherwise a
    // previous test's availability, counters or handed-over URLs would carry into this one.
    StandInBrowserSignIn::registerClass();
    auto& browser = StandInBrowserSignIn::settings();
    browser = {};
    browser.appScheme = kAppScheme;
    // Answers false once TearDown has reset service_, so a late return from the browser reaches no
    // destroyed service.
    browser.openURL = [this](const platform::Url& url) { return service_ && service_->applicationOpenURL(nullptr, url); };
  }
  // Undoes SetUp in reverse: the process-wide browser settings first, then the service, then the
  // provider fixture that the service's configuration came from.
  void TearDown() override {
    StandInBrowserSignIn::settings() = {};
    service_.reset();
    ProviderTest::TearDown();
  }

  // Runs a sign-in to its callback (expecting `email` when given) and turns the main loop a little
  // longer, so that a second call of the callback would show.
  SignInRecord signIn(const std::shared_ptr<StandInUIDelegate>& delegate, std::optional<std::string> email = std::nullopt) {
    // Wraps the callback to record whether every call arrived on the main thread. The flag is
    // shared, so the copy inside the lambda writes the value checked below.
    SignInRecord record;
    auto onMain = std::make_shared<bool>(true);
    auto callback = record.callback();
    service_->signInWithUserEmail(email, delegate,
                                  [callback, onMain](std::shared_ptr<SSOIdentityPrivate> identity, std::optional<Error> error) {
                                    *onMain = *onMain && platform::isMainThread();
                                    callback(std::move(identity), std::move(error));
                                  });
    // Waits up to 30 for the first call; the assertions below still run on a timeout and report
    // it.
    EXPECT_TRUE(record.wait(30));
    // The condition is never true, so the loop turns for the whole 0.3. A second callback queued
    // after the first would land in record and make calls() 2.
    platform::runMainLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(record.calls(), 1);
    EXPECT_TRUE(*onMain);
    return record;
  }

  // Rebuilt after every case of the table test, so no in-memory state passes from one case to the
  // next.
  std::shared_ptr<SSOService> service_;
};

// What the caller gets for each way a sign-in can end.
TEST_F(SSOInteractiveSignInTest, EachWayOfEndingGivesTheCallerItsResult) {
  // BreakKeychain makes the keychain write at the end of the sign-in fail (see the onStart hook
  // below).
  enum class Setup { None, BreakKeychain };
  struct Case {
    const char* name;
    std::function<void(Behaviour&)> provider;
    std::optional<std::string> expectedEmail;  // reauthenticates this address
    const char* approving;                     // the account the provider's page signs in; nullptr: none
    UserAction action;
    Setup setup;
    // Copied into the StandInBrowserSignIn settings' available flag. When it is false, external
    // advice has no browser object to run in.
    bool externalObject;
    // The result: an error, or (domain nullptr) the identity of this user id.
    const char* domain;
    std::int64_t code;
    const char* userID;
    std::vector<std::string> events;
    const char* dialogTitle;       // the dialog shown, if any
    std::int64_t dialogErrorCode;  // and the code of the error it showed
  };
  // Each case's provider function edits a default Behaviour. embedded changes nothing, and
  // external makes the advice send the user outside.
  auto embedded = [](Behaviour&) {};
  auto external = [](Behaviour& b) { b.adviceCode = "EXTERNAL"; };
  // Delegate event lists. shown is what an embedded page produces and shownOutside what the
  // external browser produces. dialog means a failed advice request showed an error dialog.
  // nothingShown means the sign-in was refused after the advice, before anything started.
  const std::vector<std::string> shown = {"willBegin", "start:2", "willInvoke"};
  const std::vector<std::string> shownOutside = {"willBegin", "start:3", "willInvoke"};
  const std::vector<std::string> dialog = {"willBegin", "dialog", "willInvoke"};
  const std::vector<std::string> nothingShown = {"willBegin", "willInvoke"};
  // Held as a std::string so that the comparison with the const char* domain below compares text,
  // not pointers.
  const std::string keychainDomain = kSSOErrorKeychainDomain;
  // For example, "same mailbox with dots and capitals" asks for an address written with dots and
  // capitals, has the provider approve kUserID, and still expects success. "another e-mail" asks
  // for kEmail while kOtherUserID is approved and expects SSOErrorCodeMismatchedAccount.
  const Case cases[] = {
      {"embedded sign-in", embedded, std::nullopt, ssotest::kUserID, UserAction::SignIn, Setup::None, true, nullptr, 0,
       ssotest::kUserID, shown, nullptr, 0},
      {"advice request failed", [](Behaviour& b) { b.authAdviceFailure = CannedFailure::ServerError; }, std::nullopt,
       ssotest::kUserID, UserAction::SignIn, Setup::None, true, kSSOErrorDomain, SSOErrorCodeCancelledNoDismiss, nullptr,
       dialog, "Network error", 500},
      {"advice error invalid_token", [](Behaviour& b) { b.adviceError = "invalid_token"; }, std::nullopt,
       ssotest::kUserID, UserAction::SignIn, Setup::None, true, kSSOErrorDomain, SSOErrorCodeCancelledNoDismiss, nullptr,
       dialog, "Server error", SSOErrorCodeInvalidToken},
      {"advice error other", [](Behaviour& b) { b.adviceError = "invalid_request"; }, std::nullopt, ssotest::kUserID,
       UserAction::SignIn, Setup::None, true, kSSOErrorDomain, SSOErrorCodeCancelledNoDismiss, nullptr, dialog,
       "Server error", SSOErrorCodeUnexpectedResponse},
      {"advice code KEYCHAIN", [](Behaviour& b) { b.adviceCode = "KEYCHAIN"; }, std::nullopt, ssotest::kUserID,
       UserAction::SignIn, Setup::None, true, kSSOErrorDomain, SSOErrorCodeUnexpectedResponse, nullptr, nothingShown,
       nullptr, 0},
      {"advice code unknown", [](Behaviour& b) { b.adviceCode = "PIGEON"; }, std::nullopt, ssotest::kUserID,
       UserAction::SignIn, Setup::None, true, kSSOErrorDomain, SSOErrorCodeUnexpectedResponse, nullptr, nothingShown,
       nullptr, 0},
      {"advised page on another host", [](Behaviour& b) { b.adviceURI = "https://accounts.example/o/oauth2/programmatic_auth"; },
       std::nullopt, ssotest::kUserID, UserAction::SignIn, Setup::None, true, kSSOErrorDomain,
       SSOErrorCodeUnexpectedResponse, nullptr, nothingShown, nullptr, 0},
      {"advised page over http on the accounts host",
       [this](Behaviour& b) { b.adviceURI = "http://" + provider_->host() + "/o/oauth2/programmatic_auth"; },
       std::nullopt, ssotest::kUserID, UserAction::SignIn, Setup::None, true, kSSOErrorDomain,
       SSOErrorCodeUnexpectedResponse, nullptr, nothingShown, nullptr, 0},
      {"window closed", embedded, std::nullopt, ssotest::kUserID, UserAction::CloseWindow, Setup::None, true,
       kSSOErrorDomain, SSOErrorCodeCancelledDismiss, nullptr, shown, nullptr, 0},
      {"another e-mail", embedded, std::string(ssotest::kEmail), kOtherUserID, UserAction::SignIn, Setup::None, true,
       kSSOErrorDomain, SSOErrorCodeMismatchedAccount, nullptr, shown, nullptr, 0},
      {"same mailbox with dots and capitals", embedded, std::string("A.d.a@ZMail.com"), ssotest::kUserID,
       UserAction::SignIn, Setup::None, true, nullptr, 0, ssotest::kUserID, shown, nullptr, 0},
      {"external sign-in", external, std::nullopt, ssotest::kUserID, UserAction::SignIn, Setup::None, true, nullptr, 0,
       ssotest::kUserID, shownOutside, nullptr, 0},
      {"external reauthentication of another account", external, std::string(kOtherEmail), ssotest::kUserID,
       UserAction::SignIn, Setup::None, true, kSSOErrorDomain, SSOErrorCodeMismatchedAccount, nullptr, shownOutside,
       nullptr, 0},
      {"external callback without a code", external, std::nullopt, nullptr, UserAction::SignIn, Setup::None, true,
       kSSOErrorDomain, SSOErrorCodeUnexpectedResponse, nullptr, shownOutside, nullptr, 0},
      {"external callback without a verifier",
       [](Behaviour& b) {
         // External advice whose response leaves out the code verifier. The browser still opens
         // (shownOutside), but the sign-in ends with SSOErrorCodeNoCodeVerifier instead of
         // exchanging the code.
         b.adviceCode = "EXTERNAL";
         b.adviceOmitsVerifier = true;
       },
       std::nullopt, ssotest::kUserID, UserAction::SignIn, Setup::None, true, kSSOErrorDomain,
       SSOErrorCodeNoCodeVerifier, nullptr, shownOutside, nullptr, 0},
      {"external advice without an external sign-in object", external, std::nullopt, ssotest::kUserID,
       UserAction::SignIn, Setup::None, false, kSSOErrorDomain, SSOErrorCodeUnexpectedResponse, nullptr, nothingShown,
       nullptr, 0},
      {"keychain write failed", embedded, std::nullopt, ssotest::kUserID, UserAction::SignIn, Setup::BreakKeychain,
       true, kSSOErrorKeychainDomain, 0, nullptr, shown, nullptr, 0},
  };
  // Each case starts from a default Behaviour, so one case's failure setting never reaches the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto behaviour = Behaviour();
    c.provider(behaviour);
    provider_->setBehaviour(behaviour);
    // A nullptr approving makes the provider approve no account. "external callback without a
    // code" relies on this to get a callback that carries no code.
    provider_->setApprovingAccount(c.approving ? std::optional<std::string>(c.approving) : std::nullopt);
    StandInBrowserSignIn::settings().available = c.externalObject;
    // Counts page loads before the case, so the check near the end can prove that refused sign-ins
    // loaded no page.
    auto pageRequests = provider_->requestsTo(accountprovider::kProgrammaticAuthorizationPath).size() +
                        provider_->requestsTo(accountprovider::kAuthorizationPath).size();
    auto delegate = std::make_shared<StandInUIDelegate>();
    delegate->action = c.action;
    // The shared keychain is saved here and restored right after the sign-in. BreakKeychain swaps
    // it, and later cases and identity cleanup need the working one.
    std::shared_ptr<platform::Keychain> keychain = platform::Keychain::shared();
    if (c.setup == Setup::BreakKeychain) {
      // The broken keychain is installed only once the sign-in starts, so everything before the
      // final write uses the real one.
      delegate->onStart = [this] {
        platform::Keychain::setShared(std::make_shared<platform::Keychain>(
            platform::KeychainSettings{folder_ / "not-a-folder" / "keychains", platform::kDefaultKeychainAccessGroup}));
        // A plain file now stands where the keychain expects its folder, so the keychain cannot
        // create its folder and the write fails with an error in kSSOErrorKeychainDomain.
        std::ofstream(folder_ / "not-a-folder") << "a file where the keychain's folder would be";
      };
    }

    auto record = signIn(delegate, c.expectedEmail);
    platform::Keychain::setShared(keychain);

    // The handed-over URLs are joined only for the failure message. They are then cleared so the
    // next case's list starts empty.
    std::string handedOver;
    for (const auto& url : StandInBrowserSignIn::settings().handedOver) handedOver += url + "; ";
    StandInBrowserSignIn::settings().handedOver.clear();
    EXPECT_EQ(delegate->events, c.events) << "the browser handed over: " << handedOver;
    EXPECT_FALSE(delegate->offMainThread);
    const auto& identity = record.get<0>();
    const auto& error = record.get<1>();
    // A null domain marks a case that must succeed. The identity must carry the expected user ID
    // and also be listed among the service's identities.
    if (!c.domain) {
      ASSERT_FALSE(error) << error->description();
      ASSERT_TRUE(identity);
      EXPECT_EQ(identity->userID(), c.userID);
      EXPECT_TRUE(service_->identities().count(c.userID));
    } else {
      EXPECT_FALSE(identity);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->domain(), c.domain) << error->description();
      // Keychain errors come from the platform, so only their domain is checked, not their code.
      if (c.domain != keychainDomain) {
        EXPECT_EQ(error->code(), c.code) << error->description();
      }
      EXPECT_FALSE(error->localizedDescription().empty());
      // rfind at position 0 is a starts-with test. Only the "advice code KEYCHAIN" and "advice
      // code unknown" cases must carry this debug text.
      if (std::string(c.name).rfind("advice code", 0) == 0) {
        const auto* debug = platform::infoValue<std::string>(error->userInfo(), kSSOErrorDebugDescriptionKey);
        ASSERT_TRUE(debug);
        EXPECT_EQ(*debug, "Received unexpected advice code.");
      }
    }
    if (c.dialogTitle) {
      EXPECT_EQ(delegate->dialogTitle, c.dialogTitle);
      ASSERT_TRUE(delegate->dialogError);
      EXPECT_EQ(delegate->dialogError->code(), c.dialogErrorCode);
    } else {
      EXPECT_FALSE(delegate->dialogTitle);
    }
    // This applies only to cases whose events have no start, meaning the sign-in was refused
    // before a page or browser came up. For them, the provider must have seen no new page request.
    if (std::find(c.events.begin(), c.events.end(), "start:2") == c.events.end() &&
        std::find(c.events.begin(), c.events.end(), "start:3") == c.events.end()) {
      EXPECT_EQ(provider_->requestsTo(accountprovider::kProgrammaticAuthorizationPath).size() +
                    provider_->requestsTo(accountprovider::kAuthorizationPath).size(),
                pageRequests);  // nothing was loaded
    }
    // Whatever way a case ends, no external state or controller sign-in may remain pending.
    EXPECT_FALSE(service_->externalAuthState());
    EXPECT_FALSE(service_->isSigningInWithController());
    // Nothing of the sign-in is kept past its end.
    std::weak_ptr<StandInUIDelegate> weakDelegate = delegate;
    delegate.reset();
    EXPECT_TRUE(weakDelegate.expired());
    // Each case starts without the accounts of the one before.
    for (const auto& [id, known] : service_->identities()) {
      std::optional<Error> ignored;
      (void)SSOKeychain::removeIdentity(*known, ignored);
    }
    service_ = SSOService::make(configuration_);
  }
}

// While a sign-in waits for its advice, a second one is dropped. Its callback never runs, its
// delegate sees no event, and the provider gets one advice request.
TEST_F(SSOInteractiveSignInTest, ASecondSignInBeforeTheAdviceIsIgnoredAndOneAfterItStarts) {
  auto first = std::make_shared<StandInUIDelegate>();
  auto second = std::make_shared<StandInUIDelegate>();
  SignInRecord ignored;
  SignInRecord firstRecord;
  service_->signInWithUIDelegate(first, firstRecord.callback());
  // The mark is set before signInWithUIDelegate returns, so the second call in the next line
  // already sees it.
  EXPECT_TRUE(service_->isSigningInWithController());
  service_->signInWithUIDelegate(second, ignored.callback());
  ASSERT_TRUE(firstRecord.wait(30));
  EXPECT_FALSE(firstRecord.get<1>());
  // Turns the loop so that a late answer to the ignored sign-in would have time to show up in
  // ignored.calls().
  platform::runMainLoopUntil([] { return false; }, 0.3);
  EXPECT_EQ(ignored.calls(), 0);
  EXPECT_TRUE(second->events.empty());
  EXPECT_EQ(provider_->requestsTo(accountprovider::kAuthAdvicePath).size(), 1u);

  // The advice came: the mark is gone, and the next sign-in runs.
  provider_->setApprovingAccount(std::string(kOtherUserID));
  auto record = signIn(second);
  ASSERT_TRUE(record.get<0>());
  EXPECT_EQ(record.get<0>()->userID(), kOtherUserID);
}

// A second sign-in to the same account returns the same identity object. It carries the newest
// refresh token and sends no list-change notification.
TEST_F(SSOInteractiveSignInTest, SigningInAgainReturnsTheKnownIdentityWithItsNewLoginAndPostsNoListChange) {
  auto first = signIn(std::make_shared<StandInUIDelegate>());
  ASSERT_TRUE(first.get<0>());
  const auto known = first.get<0>();
  const auto firstRefresh = known->auth()->refreshToken();
  // Counts list-change notifications during the second sign-in only. The observer is removed
  // before the assertions, so no later notification is counted.
  int listChanges = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kSSOAuthIdentityListDidChange, nullptr, nullptr, [&](const platform::Notification&) { ++listChanges; });

  auto again = signIn(std::make_shared<StandInUIDelegate>(), std::string(ssotest::kEmail));
  platform::NotificationCenter::defaultCenter().removeObserver(token);
  ASSERT_FALSE(again.get<1>());
  EXPECT_EQ(again.get<0>(), known);
  EXPECT_NE(known->auth()->refreshToken(), firstRefresh);
  // The known identity takes the token the provider issued last, not just any new one.
  EXPECT_EQ(known->auth()->refreshToken(), provider_->issuedRefreshTokens().back());
  EXPECT_EQ(listChanges, 0);
  EXPECT_EQ(service_->identities().size(), 1u);
}

// Reauthenticating must hand out a new authoriser for a scope already cached. The advice request
// must also carry the identity's own address.
TEST_F(SSOInteractiveSignInTest, ReauthenticatingAnIdentityDropsItsCachedAuthorisers) {
  auto first = signIn(std::make_shared<StandInUIDelegate>());
  ASSERT_TRUE(first.get<0>());
  // Cached before reauthenticating, so the comparison after it shows that the cache for "scope-a"
  // was dropped.
  auto cached = service_->authorizationForIdentity(first.get<0>(), {"scope-a"});
  SignInRecord record;
  service_->reauthenticateIdentity(first.get<0>(), std::make_shared<StandInUIDelegate>(), record.callback());
  ASSERT_TRUE(record.wait(30));
  ASSERT_FALSE(record.get<1>());
  EXPECT_EQ(record.get<0>(), first.get<0>());
  EXPECT_NE(service_->authorizationForIdentity(first.get<0>(), {"scope-a"}), cached);
  EXPECT_EQ(lastForm(accountprovider::kAuthAdvicePath)["email"], ssotest::kEmail);
}

// The open-URL entry takes only the callback URL of a pending external sign-in.
TEST_F(SSOInteractiveSignInTest, OpenURLAnswersNoAndKeepsTheStateUnlessItIsThePendingCallback) {
  // Built from the configuration's own callback URL, so it would be accepted if a sign-in were
  // pending. Here nothing is pending.
  const auto callbackURL = *platform::Url::parse(configuration_->callbackURLString() + "?authorization_code=x");
  EXPECT_FALSE(service_->applicationOpenURL(nullptr, callbackURL));  // nothing pending
  EXPECT_FALSE(service_->externalAuthState());

  // State is installed by hand with a verifier and a callback that records each end. A refused URL
  // must neither replace the state nor end it.
  std::vector<std::optional<Error>> results;
  auto state = std::make_shared<SSOServiceExternalAuthState>(
      std::string("verifier"), std::nullopt,
      [&](std::shared_ptr<SSOIdentityPrivate>, std::optional<Error> error) { results.push_back(error); });
  service_->setExternalAuthState(state);
  // Three near misses: another scheme, the app's scheme with a longer path, and the right path
  // over https. Each must be refused and leave the state in place.
  for (const char* other : {"com.other.app:/authCallback?authorization_code=x", "com.zantor.vell.test:/authCallbackX?a=1",
                            "https://localhost/authCallback?authorization_code=x"}) {
    EXPECT_FALSE(service_->applicationOpenURLSourceApplication(nullptr, *platform::Url::parse(other), std::nullopt, {}))
        << other;
    EXPECT_EQ(service_->externalAuthState(), state) << other;
  }
  // Without external sign-in the app's own callback is not taken either.
  configuration_->setEnableSafariVC(false);
  EXPECT_FALSE(service_->applicationOpenURL(nullptr, callbackURL));
  EXPECT_EQ(service_->externalAuthState(), state);
  configuration_->setEnableSafariVC(true);
  EXPECT_FALSE(service_->applicationDidFinishLaunchingWithOptions(nullptr, {}, nullptr));

  // Turns the loop so that a queued end of the state would show. An empty results vector means no
  // refused URL ended it.
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_TRUE(results.empty());
}

// The first finish takes the pending state and answers true. The second finds nothing and answers
// false. The callback runs once, on the main queue, with no identity.
TEST_F(SSOInteractiveSignInTest, FinishingAnExternalSignInTwiceEndsItOnce) {
  std::vector<std::optional<Error>> results;
  bool onMain = true;
  service_->setExternalAuthState(std::make_shared<SSOServiceExternalAuthState>(
      std::string("verifier"), std::nullopt, [&](std::shared_ptr<SSOIdentityPrivate> identity, std::optional<Error> error) {
        // Also false if the callback ever gets an identity, since finishing with an error must
        // give none.
        onMain = onMain && platform::isMainThread() && !identity;
        results.push_back(error);
      }));
  EXPECT_TRUE(service_->finishExternalSignInWithError(SSOService::errorForCancelWithDismissal(true)));
  EXPECT_TRUE(results.empty());  // on the main queue, not at once
  EXPECT_FALSE(service_->finishExternalSignInWithError(SSOService::errorForCancelWithDismissal(false)));
  platform::runMainLoopUntil([&] { return !results.empty(); }, 20);
  platform::runMainLoopUntil([] { return false; }, 0.1);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(results[0]->code(), SSOErrorCodeCancelledDismiss);
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(service_->externalAuthState());
}

// Setting a new external state ends the one it replaces with a cancel error. The second finish
// shows that code is the same -204 that errorForCancelWithDismissal(true) produces.
TEST_F(SSOInteractiveSignInTest, ANewExternalSignInEndsTheOneItReplaces) {
  std::vector<std::string> ended;
  // ended is captured by reference and name by copy, so each state's callback tags its entry with
  // its own name.
  auto make = [&](std::string name) {
    return std::make_shared<SSOServiceExternalAuthState>(
        std::string("v"), std::nullopt, [&ended, name](std::shared_ptr<SSOIdentityPrivate>, std::optional<Error> error) {
          ended.push_back(name + ":" + (error ? std::to_string(error->code()) : "none"));
        });
  };
  service_->setExternalAuthState(make("first"));
  service_->setExternalAuthState(make("second"));
  platform::runMainLoopUntil([&] { return !ended.empty(); }, 20);
  EXPECT_EQ(ended, std::vector<std::string>{"first:-204"});
  EXPECT_TRUE(service_->finishExternalSignInWithError(SSOService::errorForCancelWithDismissal(true)));
  platform::runMainLoopUntil([&] { return ended.size() > 1; }, 20);
  EXPECT_EQ(ended, (std::vector<std::string>{"first:-204", "second:-204"}));
}

// External advice with interactive pages keeps the browser open on the form. Abandoning it there
// must end the sign-in with the given error, dismiss the browser once and clear the pending state.
TEST_F(SSOInteractiveSignInTest, TheUserAbandoningTheOutsideBrowserEndsTheSignInWithItsError) {
  setBehaviour([](Behaviour& b) {
    b.adviceCode = "EXTERNAL";
    b.interactivePages = true;  // the browser stays on the sign-in form
  });
  auto delegate = std::make_shared<StandInUIDelegate>();
  SignInRecord record;
  service_->signInWithUIDelegate(delegate, record.callback());
  // A loaded page proves the external path was taken before the browser is abandoned.
  ASSERT_TRUE(platform::runMainLoopUntil([] { return StandInBrowserSignIn::settings().pagesLoaded > 0; }, 30));
  ASSERT_TRUE(delegate->externalSignIn);
  EXPECT_TRUE(service_->externalAuthState());
  std::static_pointer_cast<StandInBrowserSignIn>(delegate->externalSignIn)
      ->abandon(SSOService::errorForCancelWithDismissal(true));
  ASSERT_TRUE(record.wait());
  ASSERT_TRUE(record.get<1>());
  EXPECT_EQ(record.get<1>()->code(), SSOErrorCodeCancelledDismiss);
  EXPECT_EQ(StandInBrowserSignIn::settings().dismissals, 1);
  EXPECT_FALSE(service_->externalAuthState());
}

// Maps advice JSON to errors. An advice code gives no error. invalid_token gives
// SSOErrorCodeInvalidToken with its description and URL. Another error gives
// SSOErrorCodeUnexpectedResponse. Every error keeps the OAuth2 error code.
TEST(SSOAuthAdviceErrorTest, TheAdvicesErrorBecomesAnErrorWithItsDetails) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> code;  // nothing: no error
  };
  const Case cases[] = {
      {R"({"advice_code":"EMBEDDED"})", std::nullopt},
      {R"({"error":"invalid_token","error_description":"Token expired","error_uri":"https://help.example/e"})",
       SSOErrorCodeInvalidToken},
      {R"({"error":"server_error"})", SSOErrorCodeUnexpectedResponse},
  };
  for (const auto& c : cases) {
    auto json = platform::json::parse(c.json);
    ASSERT_TRUE(json && json->object()) << c.json;
    auto error = SSOService::errorFromAuthAdvice(SSOAuthAdvice(*json->object()));
    ASSERT_EQ(error.has_value(), c.code.has_value()) << c.json;
    if (!error) continue;
    EXPECT_EQ(error->domain(), kSSOErrorDomain);
    EXPECT_EQ(error->code(), *c.code);
    EXPECT_FALSE(error->localizedDescription().empty());
    const auto& info = error->userInfo();
    EXPECT_TRUE(platform::infoValue<std::string>(info, kSSOErrorOAuth2ErrorCodeKey));
    // Only the invalid_token case carries error_description and error_uri. So only it must have
    // the description and URL keys, and the server_error case must have neither.
    const bool detailed = *c.code == SSOErrorCodeInvalidToken;
    auto description = platform::infoValue<std::string>(info, kSSOErrorAuthAdviceErrorDescriptionKey);
    EXPECT_EQ(description != nullptr, detailed);
    if (description) {
      EXPECT_EQ(*description, "Token expired");
    }
    auto url = platform::infoValue<platform::Url>(info, kSSOErrorURLKey);
    EXPECT_EQ(url != nullptr, detailed);
    if (url) {
      EXPECT_EQ(url->absoluteString(), "https://help.example/e");
    }
  }
}

}  // namespace
