// The fast-setup sign-in screen: header signalling only from the provider's pages, the back arrow's
// three cases and the navigation style by orientation.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/WebSignIn/SSOFastSetupSignInViewController.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/text/label.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"
#include "uikit/ActivityIndicator/KRVActivityIndicator.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

namespace {

using platform::ui::WebViewNavigationType;

class SSOFastSetupSignInViewControllerTest : public ::testing::Test {
 protected:
  // The domain and signal host are set before make(). Both are read from the environment at each
  // check, so TearDown clears them after cancelling the sign-in.
  void SetUp() override {
    ::setenv("VELL_SSO_WEB_DOMAIN", "accounts.test", 1);
    ::setenv("VELL_SSO_SIGNAL_HOST", "signal.accounts.test", 1);
    ::setenv("VELL_ACCOUNTS_HOST", "127.0.0.1:1", 1);
    ::setenv("VELL_API_HOST", "127.0.0.1:1", 1);
    controller_ = SSOFastSetupSignInViewController::make(SSOConfiguration::make("client.test"), nullptr);
    controller_->loadViewIfNeeded();
  }
  void TearDown() override {
    controller_->cancelSigningIn();
    for (const char* name : {"VELL_SSO_WEB_DOMAIN", "VELL_SSO_SIGNAL_HOST", "VELL_ACCOUNTS_HOST", "VELL_API_HOST"}) {
      ::unsetenv(name);
    }
    // Resets the shared interface, whose status-bar orientation one test changes.
    platform::ui::Interface::shared().reset();
  }

  // Shows a page of `baseURL` in the screen's web view.
  void showPageOf(const char* baseURL) {
    auto& webView = *controller_->webView();
    // Loading an HTML string with a base URL makes that URL the page's address without touching
    // the network.
    webView.loadHTMLString("<title>Sign in</title>", platform::Url::parse(baseURL));
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return !webView.isLoading(); }, 20));
  }
  bool signal(const std::string& url) {
    // Calls the navigation check directly and returns whether the load is allowed.
    return controller_->webViewShouldStartLoad(*controller_->webView(), platform::UrlRequest(*platform::Url::parse(url)),
                                               WebViewNavigationType::Other);
  }

  std::shared_ptr<SSOFastSetupSignInViewController> controller_;
};

TEST_F(SSOFastSetupSignInViewControllerTest, ATitleSignalFromTheProvidersPageFillsTheHeader) {
  showPageOf("https://login.accounts.test/signin");
  // The signal itself is refused as a load, yet it fills the header. Its percent-encoded title
  // decodes to "Welcome back".
  EXPECT_FALSE(signal("https://signal.accounts.test/update?title=Welcome%20back"));
  EXPECT_EQ(controller_->headerView()->titleLabel()->text(), "Welcome back");
  EXPECT_TRUE(controller_->headerView()->profileView()->isHidden());
  EXPECT_EQ(controller_->navigationCustomHeaderBackgroundView(),
            std::optional<std::shared_ptr<platform::ui::View>>(controller_->headerView()));
}

TEST_F(SSOFastSetupSignInViewControllerTest, SignalsFromElsewhereAreRefusedAndChangeNothing) {
  struct Case {
    const char* page;
    const char* signal;
  };
  // The cases are a foreign host, a lookalike host that ends with the domain but lacks the dot
  // before it, an http page, and an http signal.
  const Case cases[] = {
      {"https://evil.example/", "https://signal.accounts.test/u?title=Hacked"},
      {"https://evilaccounts.test/", "https://signal.accounts.test/u?title=Hacked"},
      {"http://login.accounts.test/", "https://signal.accounts.test/u?title=Hacked"},
      {"https://login.accounts.test/", "http://signal.accounts.test/u?title=Hacked"},
  };
  for (const auto& c : cases) {
    showPageOf(c.page);
    EXPECT_FALSE(signal(c.signal)) << c.page << " " << c.signal;
    EXPECT_FALSE(controller_->headerView()->titleLabel()->text()) << c.page << " " << c.signal;
  }
  // Other pages load.
  EXPECT_TRUE(signal("https://login.accounts.test/next"));
}

// With a right-bar close item and no page history, back fires the close action once. Without one,
// inside a two-screen navigation stack, back pops to one screen and the close count stays at 1.
TEST_F(SSOFastSetupSignInViewControllerTest, TheBackArrowClosesWhenThereIsNoHistoryAndPopsWithoutAClose) {
  int closed = 0;
  auto close = platform::ui::BarButtonItem::withTitle(std::string("Close"), platform::ui::BarButtonItemStyle::Plain,
                                                      controller_, [&closed](const auto&) { ++closed; });
  controller_->navigationItem()->setRightBarButtonItem(close);
  controller_->backTapped();
  EXPECT_EQ(closed, 1);

  controller_->navigationItem()->setRightBarButtonItem(nullptr);
  auto navigation = std::make_shared<platform::ui::NavigationController>();
  navigation->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
  navigation->pushViewController(controller_, false);
  controller_->backTapped();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(closed, 1);
}

TEST_F(SSOFastSetupSignInViewControllerTest, TheBackArrowWalksThePageHistoryFirst) {
  testserver::TestCertificateAuthority authority;
  auto previousCA = platform::trustedCAFile();
  platform::setTrustedCAFile(authority.certificateFile());
  auto server = testserver::LoopbackServer::https(authority.issueLoopback());
  server->on("GET", "/one", testserver::respond::with(200, "<title>One</title>", {{"Content-Type", "text/html"}}));
  server->on("GET", "/two", testserver::respond::with(200, "<title>Two</title>", {{"Content-Type", "text/html"}}));
  auto& webView = *controller_->webView();
  // Two real loads from the loopback server give the web view a history to go back through.
  for (const char* path : {"/one", "/two"}) {
    webView.loadRequest(platform::UrlRequest(*platform::Url::parse(server->url(path, "localhost"))));
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return !webView.isLoading(); }, 20));
  }
  int closed = 0;
  controller_->navigationItem()->setRightBarButtonItem(platform::ui::BarButtonItem::withTitle(
      std::string("Close"), platform::ui::BarButtonItemStyle::Plain, controller_, [&closed](const auto&) { ++closed; }));
  // Back goes to the previous page "One" instead of firing the close action.
  controller_->backTapped();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !webView.isLoading(); }, 20));
  EXPECT_EQ(webView.documentTitle(), "One");
  EXPECT_EQ(closed, 0);
  platform::setTrustedCAFile(previousCA);
}

TEST_F(SSOFastSetupSignInViewControllerTest, TheNavigationStyleFollowsTheOrientation) {
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::Portrait);
  auto portrait = controller_->navigationStyle();
  EXPECT_EQ(portrait->headerScrollBehavior(), 1);
  // The header's maximum height is 0.3 of the screen height, for example 0.3 × 568 = 170.4.
  EXPECT_FLOAT_EQ(static_cast<float>(portrait->headerMaximumHeight()),
                  0.3f * static_cast<float>(platform::ui::Screen::main().bounds().size.height));
  EXPECT_EQ(portrait->headerBackgroundColor(), KRVColorGroup::zantorBlueColors()->regularColor());
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
  // Only the scroll behaviour is checked after the switch to landscape.
  EXPECT_EQ(controller_->navigationStyle()->headerScrollBehavior(), 2);
}

TEST_F(SSOFastSetupSignInViewControllerTest, ShowsNoTitleOrBarSpinnerAndStopsThePageSpinnerWhenAPageLoads) {
  EXPECT_FALSE(controller_->title());
  // No bar item on the right, unlike the plain sign-in screen, which puts its spinner there.
  EXPECT_FALSE(controller_->navigationItem()->rightBarButtonItem());
  EXPECT_TRUE(controller_->pageLoadIndicator()->isAnimating());
  EXPECT_FALSE(controller_->webView()->scrollView()->bounces());
  showPageOf("https://login.accounts.test/");
  // The page spinner runs from load until the first page finishes.
  EXPECT_FALSE(controller_->pageLoadIndicator()->isAnimating());
}

}  // namespace
