// Pictures of the add-account flow step by step at scale 2, compared with the references under
// tests/references (VELL_UPDATE_REFERENCES=1 writes them): the pushed selector, the activity shield
// over it while the provider is asked, the provider's sign-in page in the web sign-in screen, and
// the error dialog over the list when the host's filter refuses the new account.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/tests/SSOInterfaceControllerFixture.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Dialogs/tests/ScreenPicture.h"

namespace {

class SSOInterfaceControllerPicturesTest : private ssoui_test::PictureScreen, public ssoui_test::InterfaceControllerTest {
 protected:
  // What the screen shows: the app's window with the dialogs' window over it.
  void check(const char* name) {
    for (int i = 0; i < 2; ++i) settle();
    std::vector<const platform::ui::Window*> windows{window_.get()};
    if (auto modal = ZANModalWindowController::sharedController()->existingWindow(); modal && !modal->isHidden())
      windows.push_back(modal.get());
    kit_test::checkAgainstReference(dialogs_test::pictureOfScreen(windows), name, "tests/references");
  }
};

}  // namespace

TEST_F(SSOInterfaceControllerPicturesTest, TheAddAccountFlowStepByStep) {
  controllerWith(1);
  {
    // The provider does not answer yet: the shield stays over the list.
    ssoui_test::SilentServer silent;
    NFKOAuth2SignInInternal::setUserInfoHost(silent.host());
    controller_->startSignIn(signInRecorder());
    settle();
    check("flow_add_account_1_selector.png");
    tapAddAccount();
    ASSERT_TRUE(settleUntil([&] { return controller_->loadingShieldView() != nullptr; }));
    check("flow_add_account_2_shield.png");
    controller_->cancelAndDismissAnimated(false);
    ASSERT_TRUE(waitForOutcome());
    NFKOAuth2SignInInternal::setUserInfoHost(provider_->host());
    settle();
  }

  host_->verdicts["dan"] = 2;
  controller_->startSignIn(signInRecorder());
  settle();
  tapAddAccount();
  ASSERT_TRUE(webSignInShown());
  check("flow_add_account_3_web_sign_in.png");
  provider_->setApprovingAccount(std::string("1004"));
  signInOnPage("dan@zmail.com");
  ASSERT_TRUE(settleUntil([&] { return controller_->visibleAlertView() != nullptr; }));
  check("flow_add_account_4_error_dialog.png");
  controller_->cancelAndDismissAnimated(false);
}
