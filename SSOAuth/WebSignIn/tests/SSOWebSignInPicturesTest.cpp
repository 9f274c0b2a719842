// Pictures of the web sign-in screens, compared with the references under tests/references
// (VELL_UPDATE_REFERENCES=1 writes them): the sign-in screen with its close item and bar spinner
// over the stand-in page, the fast-setup header in its title and picture modes, tall and short,
// and the secure-connection dialog.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/WebSignIn/SSOFastSetupHeaderView.h"
#include "SSOAuth/WebSignIn/SSOSignInActivityIndicator.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_error.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace {

using platform::ui::Rect;

// Where the reference pictures are read from and written to.
constexpr const char* kReferences = "SSOAuth/WebSignIn/tests/references";
// The page shown in place of the provider's. showSignInScreen waits for its title to know it has
// loaded.
constexpr const char* kStandInPage =
    "<html><head><title>Sign in - Zantor Accounts</title></head><body><h1>Sign in</h1>"
    "<p>with your Zantor Account</p><form><label>Email</label><input name=email>"
    "<label>Password</label><input type=password name=password><button>Next</button></form></body></html>";

class SSOWebSignInPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Manual time keeps time-dependent drawing the same on every run.
    kit_test::clock().useManualTime(1000);
    // Reset on both sides of each test so that no window or interface state carries over between
    // pictures.
    platform::ui::Interface::shared().reset();
    // Sends the provider's hosts to loopback port 1, where any real load is refused.
    for (auto [name, value] : {std::pair{"VELL_SSO_WEB_DOMAIN", "accounts.test"},
                               std::pair{"VELL_ACCOUNTS_HOST", "127.0.0.1:1"}, std::pair{"VELL_API_HOST", "127.0.0.1:1"}}) {
      ::setenv(name, value, 1);
    }
  }
  void TearDown() override {
    // Cancels the sign-in and dismisses every dialog before the window goes. The half-second wait
    // lets the dismissals finish.
    if (controller_) controller_->cancelSigningIn();
    auto modals = ZANModalWindowController::sharedController();
    for (const auto& modal : modals->modalViewStack()) modals->dismissModal(modal);
    kit_test::wait(0.5);
    if (window_) window_->setHidden(true);
    window_.reset();
    for (const char* name : {"VELL_SSO_WEB_DOMAIN", "VELL_ACCOUNTS_HOST", "VELL_API_HOST"}) ::unsetenv(name);
    platform::ui::Interface::shared().reset();
    kit_test::clock().useRealTime();
  }

  // The sign-in screen in a navigation controller, on screen, showing the stand-in page.
  void showSignInScreen() {
    // No completion: these tests only draw the screen.
    controller_ = SSOSignInViewController::make(SSOConfiguration::make("client.test"), nullptr);
    // The system Cancel item stands as the close item in the picture.
    controller_->setCloseItem(platform::ui::BarButtonItem::withSystemItem(platform::ui::BarButtonSystemItem::Cancel));
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController(controller_, false);
    window_ = std::make_shared<platform::ui::Window>();
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    // Lets the window show and the screen start its own load.
    kit_test::wait(0.1);
    auto& webView = *controller_->webView();
    webView.stopLoading();
    webView.loadHTMLString(kStandInPage, platform::Url::parse("https://accounts.test/signin"));
    // The page counts as shown only once its title is readable, with up to 20 s allowed.
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return webView.documentTitle() == "Sign in - Zantor Accounts"; }, 20));
    kit_test::wait(0.1);
  }

  std::shared_ptr<SSOSignInViewController> controller_;
  std::shared_ptr<platform::ui::Window> window_;
};

TEST_F(SSOWebSignInPicturesTest, SignInScreenWithCloseItemAndSpinner) {
  showSignInScreen();
  // One activity, then 0.7 s of turns: longer than the spinner's delay, so the spinner shows in
  // the picture.
  controller_->activityIndicator()->increment();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return controller_->activityIndicator()->activityCount() > 0; }, 20));
  platform::runMainLoopUntil([] { return false; }, 0.7);
  window_->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*window_, 1);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "sign_in_screen.png", kReferences);
}

TEST_F(SSOWebSignInPicturesTest, SecureConnectionDialog) {
  showSignInScreen();
  // A failure on a host outside the provider's domain, which brings up the error dialog.
  controller_->webViewDidFailLoad(*controller_->webView(),
                                  platform::makeURLError(platform::url_error::kSecureConnectionFailed,
                                                         "https://portal.example/login"));
  // Half a second for the dialog's window to appear and settle.
  kit_test::wait(0.5);
  // The dialog's own window: the card over its dimming, without the status bar's clock.
  auto modalWindow = ZANModalWindowController::sharedController()->existingWindow();
  ASSERT_TRUE(modalWindow);
  auto picture = platform::ui::pictureOfView(*modalWindow, 1);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "secure_connection_dialog.png", kReferences);
}

// A 40 x 40 picture: an orange disc on teal.
platform::ui::UiImage accountPicture() {
  // A 40 x 40 teal square with a 24 x 24 orange square at (8, 8). A corner radius of 12, half of
  // 24, makes the orange square a disc.
  auto view = std::make_shared<platform::ui::View>(Rect{{0, 0}, {40, 40}});
  view->setBackgroundColor(platform::ui::Color{0.0, 0.5, 0.5, 1});
  auto disc = std::make_shared<platform::ui::View>(Rect{{8, 8}, {24, 24}});
  disc->setBackgroundColor(platform::ui::Color{1.0, 0.6, 0.1, 1});
  disc->layer()->setCornerRadius(12);
  view->addSubview(disc);
  auto bitmap = platform::ui::pictureOfView(*view, 1);
  return platform::ui::UiImage(std::make_shared<platform::Image>(std::move(bitmap.value())));
}

TEST_F(SSOWebSignInPicturesTest, FastSetupHeaderInTitleAndPictureModes) {
  struct Case {
    const char* name;
    double height;
    bool picture;
  };
  // Each mode at 152 and at 64 points high, all 320 wide.
  const Case cases[] = {
      {"fast_setup_title_tall.png", 152, false},
      {"fast_setup_title_short.png", 64, false},
      {"fast_setup_picture_tall.png", 152, true},
      {"fast_setup_picture_short.png", 64, true},
  };
  for (const auto& c : cases) {
    auto header = SSOFastSetupHeaderView::make(SSOConfiguration::make("client.test"));
    header->setFrame(Rect{{0, 0}, {320, c.height}});
    header->setBackgroundColor(KRVColorGroup::zantorBlueColors()->regularColor());
    if (c.picture) {
      // The photo mode is entered with no photo or name. The test then clears the title and fills
      // in the picture, the address and the profile view by hand, so the picture does not depend
      // on any download.
      header->updateWithPhoto(std::nullopt, std::nullopt);
      header->titleLabel()->setText(std::nullopt);
      header->photoView()->setImage(accountPicture());
      header->identifierLabel()->setText(std::string("ada@example.test"));
      header->profileView()->setHidden(false);
    } else {
      // Title mode with a fixed title.
      header->updateWithTitle(std::string("Set up your account"));
    }
    header->layoutIfNeeded();
    auto picture = platform::ui::pictureOfView(*header, 1);
    ASSERT_TRUE(picture.ok());
    kit_test::checkAgainstReference(picture.value(), c.name, kReferences);
  }
}

}  // namespace
