// Pictures of the account screens at scale 2 on a 320 x 480 phone: the express panel with an
// account and the skip button, the express panel choosing several accounts, the account manager
// with three accounts and the details page with two extension sections.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"
#include "SSOAuth/Interface/SSOAccountManagerViewController.h"
#include "SSOAuth/Interface/SSOExpressSignInViewController.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/tests/SSOAccountScreensFixture.h"
#include "SSOAuth/Interface/tests/SSOInterfaceFlowsRecorder.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Navigation/ZANNavigationController.h"

namespace {

// PictureScreen is listed first among the bases, so its constructor sets the screen variables
// before AccountScreensTest builds anything, and its destructor clears them only after that
// fixture is torn down.
class SSOAccountScreensPictureTest : private ssoui_test::PictureScreen, public ssoui_test::AccountScreensTest {
 protected:
  // Every picture uses a service over all three accounts, with each profile photo loaded before
  // the screen is built.
  std::shared_ptr<SSOService> threeAccounts() { return serviceWithPictures(3); }
  // Four settles give the screen time to lay out and load before the window is captured at scale 2
  // and compared with the reference image of that name under tests/references. A failed capture
  // ends the test at the assertion, before any comparison.
  void check(const char* name) {
    for (int i = 0; i < 4; ++i) settle();
    auto picture = platform::ui::pictureOfView(*window_, 2);
    ASSERT_TRUE(picture.ok());
    kit_test::checkAgainstReference(picture.value(), name, "tests/references");
  }
  // Each express panel gets its flows factory from this recorder.
  ssoui_test::RecordingFlows flows;
};

TEST_F(SSOAccountScreensPictureTest, ExpressPanelWithAnAccountAndSkip) {
  auto panel = SSOExpressSignInViewController::make(threeAccounts(), false);
  panel->setShowSkipButton(true);
  panel->setInterfaceFlowsFactory(flows.factory());
  showRoot(panel);
  // The picture is taken only after the continue button's label has changed from the default
  // continue string. The wait gives up after 20.
  ASSERT_TRUE(platform::runMainLoopUntil([&] {
    return panel->continueButton()->accessibilityLabel() != SSOLocalizedString(SSOStringIDButtonContinueSignInDefault);
  }, 20));
  check("express_single_skip.png");
}

TEST_F(SSOAccountScreensPictureTest, ExpressPanelChoosingSeveralAccounts) {
  // This test passes true where the single-account test passes false.
  auto panel = SSOExpressSignInViewController::make(threeAccounts(), true);
  panel->setInterfaceFlowsFactory(flows.factory());
  showRoot(panel);
  check("express_multiple.png");
}

TEST_F(SSOAccountScreensPictureTest, AccountManagerWithThreeAccounts) {
  auto manager = SSOAccountManagerViewController::make(threeAccounts(), {}, true);
  showRoot(ZANNavigationController::make(manager, nullptr));
  check("account_manager.png");
}

TEST_F(SSOAccountScreensPictureTest, AccountDetailsWithTwoExtensionSections) {
  auto service = threeAccounts();
  // The page shows the first account in display order. The "empty" extension has no rows, and each
  // other extension's rows are titled by its row names.
  auto page = SSOAccountDetailsViewController::make(
      service, service->identitiesSortedForDisplay()[0],
      {extension("privacy", {"Privacy settings", "Activity controls"}), extension("empty", {}),
       extension("storage", {"Storage used", "Sync notes", "Download photos"})});
  showRoot(ZANNavigationController::make(page, nullptr));
  check("account_details.png");
}

}  // namespace
