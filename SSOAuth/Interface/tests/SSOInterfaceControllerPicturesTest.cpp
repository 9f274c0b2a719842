// Pictures of the add-account flow step by step at scale 2, compared with the references under
// tests/references (VELL_UPDATE_REFERENCES=1 writes them): the pushed selector, the activity shield
// over it while the provider is asked, the provider's sign-in page in the web sign-in screen, and
// the error dialog over the list when the host's filter refuses the new account.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/tests/SSOInterfaceControllerFixture.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "SSOAuth/SSOConfiguration.h"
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
  // That service still waits for its advice: the next steps use a new one.
  controllerWith(1);
  {
    // The provider's sign-in form, as a person sees it before signing in.
    setBehaviour([&](accountprovider::Behaviour& behaviour) {
      behaviour.adviceURI = provider_->url(std::string(accountprovider::kAuthorizationPath) + "?client_id=" +
                                           accountprovider::AccountProvider::encode(configuration_->libraryClientID()) +
                                           "&response_type=code&redirect_uri=" +
                                           accountprovider::AccountProvider::encode(accountprovider::kOutOfBandRedirectURI));
    });
    controller_->startSignIn(signInRecorder());
    settle();
    tapAddAccount();
    auto screen = webSignInShown();
    ASSERT_TRUE(screen) << outcome_->last();
    ASSERT_NE(screen->webView()->documentHTML().find("<form"), std::string::npos);
    screen.reset();
    check("flow_add_account_3_web_sign_in.png");
    controller_->cancelAndDismissAnimated(false);
    settle();
    setBehaviour([](accountprovider::Behaviour& behaviour) { behaviour.adviceURI.reset(); });
  }
  // The host's filter refuses the account the provider signed in.
  host_->verdicts["dan"] = 2;
  provider_->setApprovingAccount(std::string("1004"));
  controller_->startSignIn(signInRecorder());
  settle();
  tapAddAccount();
  ASSERT_TRUE(settleUntil([&] { return controller_->visibleAlertView() != nullptr; }));
  check("flow_add_account_4_error_dialog.png");
  controller_->cancelAndDismissAnimated(false);
}
