// The library's web sign-in screen: its client and completion, the minimum-age rule, secure
// connection failures inside and outside the provider's domain, and the host's cookie manager.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/WebSignIn/SSOSignInActivityIndicator.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_error.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace {

using platform::Error;

// What the completion saw: how often it ran, and the last error and profile. It is shared so the
// completion copied into each controller writes to the record the test reads.
struct Result {
  int calls = 0;
  std::optional<Error> error;
  std::shared_ptr<platform::json::Object> profile;
};

// Logs each cookie swap in call order, "out" or "in".
class RecordingCookieManager : public SSOCookieManager {
 public:
  void swapOutCookies() override { log.push_back("out"); }
  void swapInCookies() override { log.push_back("in"); }
  std::vector<std::string> log;
};

class SSOSignInViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock stands at 1000 and only moves when the test moves it.
    kit_test::clock().useManualTime(1000);
    ::setenv("VELL_SSO_WEB_DOMAIN", "accounts.test", 1);
    // Nothing leaves the machine: the sign-in page, should one load, is refused on loopback.
    ::setenv("VELL_ACCOUNTS_HOST", "127.0.0.1:1", 1);
    ::setenv("VELL_API_HOST", "127.0.0.1:1", 1);
    // The age rule test and the check of minimumAge() both rest on this 13.
    configuration_->setMinimumAge(13);
    // Pages handed to the outside opener are recorded in opened_ instead of being opened.
    SSOSetExternalURLOpener([this](const platform::Url& url) { opened_.push_back(url.absoluteString()); });
  }
  void TearDown() override {
    // The opener captures this fixture, so it is cleared before the fixture goes.
    SSOSetExternalURLOpener(nullptr);
    ::unsetenv("VELL_SSO_WEB_DOMAIN");
    ::unsetenv("VELL_ACCOUNTS_HOST");
    ::unsetenv("VELL_API_HOST");
    // Stops any sign-in the test left running before the fixture releases the controller.
    if (controller_) controller_->cancelSigningIn();
    // Leaves no dialog behind: the modal window goes before the process ends.
    auto modals = ZANModalWindowController::sharedController();
    for (const auto& modal : modals->modalViewStack()) modals->dismissModal(modal);
    // Gives the dismissals half a second to finish before the check that no modal window is left.
    kit_test::wait(0.5);
    EXPECT_FALSE(modals->existingWindow());
    kit_test::clock().useRealTime();
  }
  std::shared_ptr<SSOSignInViewController> make() {
    // Kept in controller_ so that TearDown can cancel it.
    controller_ = SSOSignInViewController::make(
        configuration_, [result = result_](std::shared_ptr<platform::json::Object> profile,
                                           const std::shared_ptr<NFKOAuth2Authentication>&,
                                           const std::optional<Error>& error) {
          // The completion writes into the shared record, not into the fixture.
          ++result->calls;
          result->error = error;
          result->profile = std::move(profile);
        });
    return controller_;
  }
  void appear() {
    controller_->beginAppearanceTransition(true, false);
    controller_->endAppearanceTransition();
  }

  std::shared_ptr<SSOConfiguration> configuration_ = SSOConfiguration::make("client.test");
  std::shared_ptr<Result> result_ = std::make_shared<Result>();
  std::shared_ptr<SSOSignInViewController> controller_;
  std::vector<std::string> opened_;
};

TEST_F(SSOSignInViewControllerTest, SignsInWithTheLibrarysClientAndRefusesAnotherScope) {
  auto controller = make();
  auto auth = controller->authentication();
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->clientID(), configuration_->libraryClientID());
  EXPECT_EQ(controller->supportedOrientations(), platform::ui::kInterfaceOrientationMaskAll);
  EXPECT_FALSE(controller->authNibName());
  // A scope, client ID and secret other than the library's are refused, and initWithScope returns
  // nothing.
  EXPECT_FALSE(controller->initWithScope(std::string("scope"), std::string("id"), std::string("secret"), std::nullopt, nullptr));
  EXPECT_EQ(controller->title(), SSOSignInViewController::signInTitleText());
  EXPECT_EQ(controller->minimumAge(), 13);
}

TEST_F(SSOSignInViewControllerTest, TheViewIsTheWebViewWithTheCloseItemAndTheBarSpinner) {
  auto controller = make();
  auto close = std::make_shared<platform::ui::BarButtonItem>();
  controller->setCloseItem(close);
  // The web view is the whole view. The close item sits on the left and the bar spinner on the
  // right.
  EXPECT_EQ(controller->view(), controller->webView());
  EXPECT_EQ(controller->navigationItem()->leftBarButtonItem(), close);
  ASSERT_TRUE(controller->navigationItem()->rightBarButtonItem());
  EXPECT_EQ(controller->navigationItem()->rightBarButtonItem()->customView(), controller->activityIndicator());
}

TEST_F(SSOSignInViewControllerTest, TheCompletionGetsTheSignInsProfile) {
  auto controller = make();
  auto profile = std::make_shared<platform::json::Object>();
  controller->signIn()->setUserProfile(profile);
  // A finish without error hands the sign-in's own profile object to the completion, exactly once.
  controller->signInFinished(controller->signIn(), controller->authentication(), std::nullopt);
  EXPECT_EQ(result_->calls, 1);
  EXPECT_EQ(result_->profile, profile);
}

TEST_F(SSOSignInViewControllerTest, APageRefusedForTheMinimumAgeOpensOutsideAndNeverLoads) {
  auto controller = make();
  auto& webView = *controller->webView();
  struct Case {
    const char* url;
    bool allowed;
    bool opened;
  };
  // Only the bare home page is refused and handed to the outside opener. The privacy page on the
  // same host and a page on another host both load.
  const Case cases[] = {
      {"https://www.zantor.com/", false, true},
      {"https://www.zantor.com/intl/en/policies/privacy/", true, false},
      {"https://example.test/", true, false},
  };
  for (const auto& c : cases) {
    opened_.clear();
    auto request = platform::UrlRequest(*platform::Url::parse(c.url));
    EXPECT_EQ(controller->webViewShouldStartLoad(webView, request, platform::ui::WebViewNavigationType::LinkClicked),
              c.allowed)
        << c.url;
    EXPECT_EQ(opened_.size(), c.opened ? 1u : 0u) << c.url;
  }
  // None of the decisions started a load.
  EXPECT_FALSE(webView.isLoading());
}

TEST_F(SSOSignInViewControllerTest, ASecureConnectionFailureOutsideTheProvidersDomainShowsTheDialog) {
  auto controller = make();
  controller->loadViewIfNeeded();
  // One activity is counted beforehand, so the check after the failure shows that the failure
  // clears the count.
  controller->activityIndicator()->increment();
  // The failing URL carries a query. The dialog must name the host but leave out the query's
  // "code".
  auto error = platform::makeURLError(platform::url_error::kSecureConnectionFailed, "https://evil.example/login?code=1");
  controller->webViewDidFailLoad(*controller->webView(), error);
  ASSERT_TRUE(controller->lastErrorDialog());
  EXPECT_EQ(controller->lastErrorDialog()->title(), SSOSignInViewController::unableToAddAccountText());
  ASSERT_TRUE(controller->lastErrorDialog()->subtitle());
  EXPECT_NE(controller->lastErrorDialog()->subtitle()->find("evil.example"), std::string::npos);
  EXPECT_EQ(controller->lastErrorDialog()->subtitle()->find("code"), std::string::npos);
  EXPECT_EQ(controller->activityIndicator()->activityCount(), 0);
  // After 0.2 s of turns the completion has still not run: the dialog does not end the sign-in.
  platform::runMainLoopUntil([] { return false; }, 0.2);
  EXPECT_EQ(result_->calls, 0);  // the sign-in goes on

}

TEST_F(SSOSignInViewControllerTest, ASecureConnectionFailureInsideTheProvidersDomainGoesToTheSignIn) {
  // The sign-in page on the provider's domain; nothing is loaded in this test.
  ::setenv("VELL_ACCOUNTS_HOST", "login.accounts.test", 1);
  struct Case {
    const char* url;
    bool endsTheSignIn;  // a failure of the sign-in page itself ends it
  };
  const Case cases[] = {
      {"https://login.accounts.test/o/oauth2/programmatic_auth?client_id=x", true},
      {"https://help.accounts.test/page", false},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh controller and a zeroed call count.
    result_->calls = 0;
    auto controller = make();
    controller->loadViewIfNeeded();
    controller->webViewDidFailLoad(*controller->webView(),
                                   platform::makeURLError(platform::url_error::kSecureConnectionFailed, c.url));
    // Inside the domain no dialog shows, whether or not the sign-in ends.
    EXPECT_FALSE(controller->lastErrorDialog()) << c.url;
    // Waits up to 20 s for a completion that should come, or 0.8 s to see that none does.
    platform::runMainLoopUntil([&] { return result_->calls > 0; }, c.endsTheSignIn ? 20 : 0.8);
    EXPECT_EQ(result_->calls, c.endsTheSignIn ? 1 : 0) << c.url;
    if (c.endsTheSignIn) {
      ASSERT_TRUE(result_->error);
      EXPECT_EQ(result_->error->code(), platform::url_error::kSecureConnectionFailed);
    }
  }
}

// "evilaccounts.test" ends in "accounts.test" but not in ".accounts.test", so it counts as outside
// and shows the dialog.
TEST_F(SSOSignInViewControllerTest, AHostNotOnADotBoundaryIsOutsideTheDomain) {
  auto controller = make();
  controller->loadViewIfNeeded();
  controller->webViewDidFailLoad(*controller->webView(),
                                 platform::makeURLError(platform::url_error::kSecureConnectionFailed, "https://evilaccounts.test/"));
  ASSERT_TRUE(controller->lastErrorDialog());

}

TEST_F(SSOSignInViewControllerTest, TheHostsCookieManagerTakesOverTheSwap) {
  auto manager = std::make_shared<RecordingCookieManager>();
  configuration_->setCookieManager(manager);
  auto controller = make();
  appear();
  // Appearing swaps the cookies out and disappearing swaps them back in, both through the host's
  // manager.
  controller_->beginAppearanceTransition(false, false);
  controller_->endAppearanceTransition();
  EXPECT_EQ(manager->log, (std::vector<std::string>{"out", "in"}));
}

TEST_F(SSOSignInViewControllerTest, WebViewLoadsMoveTheBarSpinner) {
  auto controller = make();
  controller->loadViewIfNeeded();
  // Each start of a web view load adds one activity and each finish removes one.
  controller->webViewDidStartLoad(*controller->webView());
  EXPECT_EQ(controller->activityIndicator()->activityCount(), 1);
  controller->webViewDidFinishLoad(*controller->webView());
  EXPECT_EQ(controller->activityIndicator()->activityCount(), 0);
}

}  // namespace
