// The web sign-in screen against the stand-in provider over loopback: the whole flow through the
// web view, the result delivered once and saved by name, the cookie swap when the screen is
// covered or left, the loading notifications and the wrong-clock page.
#include <gtest/gtest.h>

#include "fetcher/signin_view/NFKOAuth2ViewControllerTouch.h"
#include "fetcher/signin_view/tests/SignInViewTestSupport.h"
#include "tools/accountprovider/user_stand_in.h"
#include "platform/base/date.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/http_cookie_storage.h"

namespace {

using platform::Error;
using platform::HttpCookie;
using platform::HttpCookieAcceptPolicy;

// Collects what the completion received; calls shows whether the result came more than once.
struct Result {
  int calls = 0;
  std::shared_ptr<NFKOAuth2Authentication> auth;
  std::optional<Error> error;
};

// Each call counts and overwrites the previous auth and error, so a second delivery would show
// only in calls.
NFKOAuth2ViewControllerCompletionHandler into(const std::shared_ptr<Result>& result) {
  return [result](const std::shared_ptr<NFKOAuth2ViewControllerTouch>&, const std::shared_ptr<NFKOAuth2Authentication>& auth,
                  const std::optional<Error>& error) {
    ++result->calls;
    result->auth = auth;
    result->error = error;
  };
}

// Drives a whole appear transition without animation, so both appear callbacks run before it
// returns; disappear below does the same for the disappear pair.
void appear(const std::shared_ptr<NFKOAuth2ViewControllerTouch>& controller) {
  controller->beginAppearanceTransition(true, false);
  controller->endAppearanceTransition();
}

void disappear(const std::shared_ptr<NFKOAuth2ViewControllerTouch>& controller) {
  controller->beginAppearanceTransition(false, false);
  controller->endAppearanceTransition();
}

// Sorted, so the expectations do not depend on the storage's order.
std::vector<std::string> cookieNames(const std::shared_ptr<platform::HttpCookieStorage>& storage) {
  std::vector<std::string> names;
  for (const auto& cookie : storage->cookies()) names.push_back(cookie.name());
  std::sort(names.begin(), names.end());
  return names;
}

// A keychain that counts every use.
class CountingKeychain : public NFKOAuth2Keychain {
 public:
  using NFKOAuth2Keychain::NFKOAuth2Keychain;
  // uses counts every call, including the test's own seeding and checking calls, which is why the
  // table test resets it after seeding.
  std::optional<std::string> passwordForService(const std::string& s, const std::string& a,
                                                std::optional<Error>* e = nullptr) override {
    ++uses;
    return NFKOAuth2Keychain::passwordForService(s, a, e);
  }
  bool removePasswordForService(const std::string& s, const std::string& a, std::optional<Error>* e = nullptr) override {
    ++uses;
    return NFKOAuth2Keychain::removePasswordForService(s, a, e);
  }
  bool setPassword(const std::string& p, const std::string& s, std::optional<platform::KeychainAccessibility> x,
                   const std::string& a, std::optional<Error>* e = nullptr) override {
    ++uses;
    return NFKOAuth2Keychain::setPassword(p, s, x, a, e);
  }
  int uses = 0;
};

// The cookie storage is shared by the process, so each test starts and ends with it empty and
// accepting everything. The clock is reset after tests that set it.
class NFKOAuth2ViewControllerTouchTest : public SignInViewTest {
 protected:
  void SetUp() override {
    SignInViewTest::SetUp();
    storage_->removeAllCookies();
    storage_->setCookieAcceptPolicy(HttpCookieAcceptPolicy::Always);
  }
  void TearDown() override {
    storage_->removeAllCookies();
    storage_->setCookieAcceptPolicy(HttpCookieAcceptPolicy::Always);
    platform::setCurrentClock(nullptr);
    SignInViewTest::TearDown();
  }

  // With a name, the result is saved in the keychain under that name; the completion records into
  // result.
  std::shared_ptr<NFKOAuth2ViewControllerTouch> makeController(const std::shared_ptr<Result>& result,
                                                               std::optional<std::string> keychainItemName = std::nullopt) {
    return NFKOAuth2ViewControllerTouch::controllerWithScope(std::string(kScope), std::string(kClientID),
                                                             std::string(kClientSecret), std::move(keychainItemName),
                                                             into(result));
  }

  std::shared_ptr<platform::HttpCookieStorage> storage_ = platform::HttpCookieStorage::sharedStorage();
};

// With the provider's default behaviour, appearing alone carries the flow to a completion and a
// pop. The pop goes through the block, and popView hides the view.
TEST_F(NFKOAuth2ViewControllerTouchTest, SignsInThroughTheWebViewSavesTheGrantOnceAndDismissesItself) {
  auto result = std::make_shared<Result>();
  auto controller = makeController(result, "notes");
  int pops = 0;
  controller->setPopViewBlock([&pops] { ++pops; });
  appear(controller);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0 && pops > 0; }, 30));
  EXPECT_FALSE(result->error) << result->error->description();
  ASSERT_TRUE(result->auth);
  EXPECT_TRUE(result->auth->canAuthorizeNow());
  EXPECT_TRUE(controller->view()->isHidden());
  auto saved = NFKOAuth2Keychain::defaultKeychain()->passwordForService("notes", "OAuth");
  ASSERT_TRUE(saved);
  // Taken after the flow, so the replays below can be checked against it.
  auto tokenRequests = provider_->tokenRequestCount();

  // The same page events again change nothing.
  auto& webView = *controller->webView();
  ASSERT_FALSE(webView.documentTitle().empty());
  // Replaying the last page's finish and the original request after the result is out must bring
  // no second completion, pop, token request or keychain write.
  controller->webViewDidFinishLoad(webView);
  EXPECT_TRUE(controller->webViewShouldStartLoad(webView, *controller->request(), platform::ui::WebViewNavigationType::Other));
  // Gives delayed work 0.3 s on the main loop; the condition never holds, so this always waits the
  // full time.
  platform::runMainLoopUntil([] { return false; }, 0.3);
  EXPECT_EQ(result->calls, 1);
  EXPECT_EQ(pops, 1);
  EXPECT_EQ(provider_->tokenRequestCount(), tokenRequests);
  EXPECT_EQ(NFKOAuth2Keychain::defaultKeychain()->passwordForService("notes", "OAuth"), saved);
}

TEST_F(NFKOAuth2ViewControllerTouchTest, ThePersonSignsInOnTheProvidersFormAndTheApprovalEndsTheFlow) {
  auto behaviour = provider_->behaviour();
  // With interactive pages, the provider shows a sign-in form that the test fills in through the
  // web view.
  behaviour.interactivePages = true;
  provider_->setBehaviour(behaviour);
  auto result = std::make_shared<Result>();
  auto controller = makeController(result);
  appear(controller);
  auto& webView = *controller->webView();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return webView.documentTitle() == "Sign in - Zantor Accounts"; }, 20));
  EXPECT_EQ(result->calls, 0);

  // A wrong e-mail keeps the person on the form.
  ASSERT_TRUE(user_stand_in::submitSignInForm(webView, "nobody@example.test"));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !webView.isLoading(); }, 20));
  // A wrong address keeps the flow going: the page shows the error and no completion comes.
  EXPECT_NE(webView.documentText().find("Couldn't find your Zantor Account"), std::string::npos);
  EXPECT_EQ(result->calls, 0);

  ASSERT_TRUE(user_stand_in::submitSignInForm(webView, kEmail));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 30));
  EXPECT_FALSE(result->error) << result->error->description();
  EXPECT_TRUE(result->auth->canAuthorizeNow());
  // Both submits, the wrong one and the right one, reached the provider.
  EXPECT_EQ(provider_->requestsTo(accountprovider::kSignInSubmitPath).size(), 2u);
}

// Calls signInFinished directly. The keychain is touched only when the item name is non-empty and
// the sign-in succeeded. A grant that cannot authorise takes one use and leaves no item, an
// authorisable one takes two, and the seeded item stays in every other case.
TEST_F(NFKOAuth2ViewControllerTouchTest, TheResultUsesTheKeychainOnlyUnderANameAndRemovesAGrantThatCannotAuthorise) {
  struct Case {
    const char* name;
    std::optional<std::string> itemName;
    bool authorisable;
    bool failed;
    int expectedUses;
    bool itemAfter;
  };
  const Case cases[] = {
      {"no name", std::nullopt, true, false, 0, true},
      {"empty name", std::string(), true, false, 0, true},
      {"unauthorisable", std::string("notes"), false, false, 1, false},
      {"authorisable", std::string("notes"), true, false, 2, true},
      {"failed sign-in", std::string("notes"), true, true, 0, true},
  };
  for (const auto& c : cases) {
    // Each case wraps the same platform keychain in a fresh counter and seeds an earlier item
    // before resetting the count.
    auto counting = std::make_shared<CountingKeychain>(keychain_.keychain());
    NFKOAuth2Keychain::setDefaultKeychain(counting);
    ASSERT_TRUE(counting->setPassword("earlier", "notes", std::nullopt, "OAuth"));
    counting->uses = 0;
    auto result = std::make_shared<Result>();
    auto controller = makeController(result, c.itemName);
    auto auth = c.authorisable ? makeRefreshableAuth() : makeAuth();
    std::optional<Error> error;
    if (c.failed) error = Error(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorWindowClosed);
    controller->signInFinished(controller->signIn(), auth, error);
    EXPECT_EQ(result->calls, 1) << c.name;
    EXPECT_EQ(counting->uses, c.expectedUses) << c.name;
    EXPECT_EQ(counting->passwordForService("notes", "OAuth").has_value(), c.itemAfter) << c.name;
    controller->cancelSigningIn();
  }
}

// The controller sits in a parent so that leaving can be told from being covered. A plain
// disappear is covering; a disappear after willMoveToParentViewController(nullptr) is leaving.
TEST_F(NFKOAuth2ViewControllerTouchTest, CoveringKeepsTheFlowButBringsTheAppsCookiesBackAndLeavingEndsIt) {
  storage_->setCookie(HttpCookie("APP", "app-session", "example.test"));
  storage_->setCookieAcceptPolicy(HttpCookieAcceptPolicy::Never);
  auto result = std::make_shared<Result>();
  auto controller = makeController(result);
  auto parent = std::make_shared<platform::ui::ViewController>();
  parent->addChildViewController(controller);
  controller->didMoveToParentViewController(parent);

  appear(controller);
  // On appearing, the app's cookie is hidden and its Never policy lifted.
  EXPECT_TRUE(cookieNames(storage_).empty());
  EXPECT_EQ(storage_->cookieAcceptPolicy(), HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain);
  // A cookie as the sign-in pages would set it.
  storage_->setCookie(HttpCookie("SIGNIN", "page", "localhost"));

  disappear(controller);  // covered by another screen
  // Covering swaps the app's cookie back but ends nothing. The lifted policy stays, since it is
  // restored only on leaving.
  EXPECT_EQ(cookieNames(storage_), std::vector<std::string>{"APP"});
  EXPECT_EQ(result->calls, 0);
  appear(controller);
  // The second appearance reinstalls the sign-in cookie kept when the screen was covered.
  EXPECT_EQ(cookieNames(storage_), std::vector<std::string>{"SIGNIN"});

  controller->willMoveToParentViewController(nullptr);  // the user leaves
  disappear(controller);
  controller->removeFromParentViewController();
  // The test waits on the main loop for the window-closed result.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 10));
  ASSERT_TRUE(result->error);
  EXPECT_TRUE(result->error->is(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorWindowClosed));
  // Leaving restores both the app's cookie and its Never policy.
  EXPECT_EQ(cookieNames(storage_), std::vector<std::string>{"APP"});
  EXPECT_EQ(storage_->cookieAcceptPolicy(), HttpCookieAcceptPolicy::Never);
  EXPECT_EQ(result->calls, 1);
}

// Stops are posted only after a start, and starts only after a stop, whatever the web view
// reports; the stop's kind tells a failure from a finish.
TEST_F(NFKOAuth2ViewControllerTouchTest, StartedAndStoppedNotificationsAlternate) {
  auto result = std::make_shared<Result>();
  auto controller = makeController(result);
  controller->loadViewIfNeeded();
  std::vector<std::string> seen;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto observe = [&](const char* name) {
    return center.addObserver(name, controller.get(), nullptr, [&seen](const platform::Notification& n) {
      const auto* kind = platform::infoValue<std::string>(n.userInfo, kNFKOAuth2WebViewStopKindKey);
      // Only this controller's posts are observed; a stop without a kind would show as stop:?.
      seen.push_back(n.name == kNFKOAuth2WebViewStartedLoading ? "start" : "stop:" + (kind ? *kind : "?"));
    });
  };
  auto started = observe(kNFKOAuth2WebViewStartedLoading);
  auto stopped = observe(kNFKOAuth2WebViewStoppedLoading);
  auto& webView = *controller->webView();
  controller->webViewDidFinishLoad(webView);  // a stop before any start is not posted
  controller->webViewDidStartLoad(webView);
  // A second start while one is open is not posted.
  controller->webViewDidStartLoad(webView);
  controller->webViewDidFailLoad(webView, Error(platform::kURLErrorDomain, -999));
  // This finish follows the failure's stop, so it is not posted either.
  controller->webViewDidFinishLoad(webView);
  controller->webViewDidStartLoad(webView);
  controller->webViewDidFinishLoad(webView);
  center.removeObserver(started);
  center.removeObserver(stopped);
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "stop:failed", "start", "stop:finished"}));
  controller->cancelSigningIn();
}

TEST_F(NFKOAuth2ViewControllerTouchTest, AClockIn2010ShowsTheClockPageInsteadOfTheSignIn) {
  // The manual clock reads a 2010 date, so the controller shows its clock page instead of asking
  // the provider.
  platform::setCurrentClock(std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1262304000)));
  auto result = std::make_shared<Result>();
  auto controller = makeController(result);
  appear(controller);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !controller->webView()->documentText().empty(); }, 5));
  EXPECT_NE(controller->webView()->documentText().find("System Clock Incorrect"), std::string::npos);
  EXPECT_NE(controller->webView()->documentText().find("2010-01-01"), std::string::npos);
  // No authorization request and no request object: the sign-in never began.
  EXPECT_TRUE(provider_->requestsTo(accountprovider::kAuthorizationPath).empty());
  EXPECT_FALSE(controller->request());
  EXPECT_EQ(result->calls, 0);
  controller->cancelSigningIn();
}

// An initial page turns no spinner on, is shown first and is dropped once the flow goes on; the
// sign-in page is still requested exactly once.
TEST_F(NFKOAuth2ViewControllerTouchTest, AnInitialPageShowsFirstAndThenTheSignInPage) {
  auto result = std::make_shared<Result>();
  auto controller = makeController(result);
  controller->setInitialHTMLString("<title>Loading</title>Please wait");
  EXPECT_FALSE(controller->showsInitialActivityIndicator());
  appear(controller);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 30));
  EXPECT_FALSE(result->error);
  EXPECT_FALSE(controller->initialHTMLString());
  EXPECT_EQ(provider_->requestsTo(accountprovider::kAuthorizationPath).size(), 1u);
}

// An empty std::any removes a property. The spinner flag, once set, stays on after an initial page
// is set.
TEST_F(NFKOAuth2ViewControllerTouchTest, PropertiesAreKeptByNameAndEmptyValuesRemoveThem) {
  auto controller = makeController(std::make_shared<Result>());
  controller->setProperty(std::string("v"), "k");
  EXPECT_EQ(std::any_cast<std::string>(controller->propertyForKey("k")), "v");
  controller->setProperty(std::any(), "k");
  EXPECT_FALSE(controller->propertyForKey("k").has_value());
  controller->setShowsInitialActivityIndicator(true);
  controller->setInitialHTMLString("x");
  EXPECT_TRUE(controller->showsInitialActivityIndicator());
  controller->cancelSigningIn();
}

}  // namespace
