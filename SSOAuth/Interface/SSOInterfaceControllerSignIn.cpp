// The sign-in interface controller as the sign-in service's UI delegate (the shield, the web
// sign-in screen or the outside browser, the service's dialogs), and its cancel.
#include "SSOAuth/Interface/SSOInterfaceController.h"

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/SSOAuthAdvice.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOResources.h"
#include "SSOAuth/SSOSafariSignInDelegate.h"
#include "SSOAuth/WebSignIn/SSONFKOAuth2SignIn.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "fetcher/NFKLogger.h"
#include "fetcher/NFKOAuth2SignIn.h"
#include "platform/base/assert.h"
#include "platform/dispatch/main_queue.h"

namespace {

// The outside browser cannot serve the sign-in: no browser object, no page or no screen.
platform::Error externalSignInUnavailableError(const std::string& why) {
  platform::Error error(kSSOErrorDomain, SSOErrorCodeUnexpectedResponse);
  error.mutableUserInfo()[platform::kLocalizedDescriptionKey] = SSOLocalizedString(SSOStringIDErrorUnexpectedResponse);
  error.mutableUserInfo()[kSSOErrorDebugDescriptionKey] = why;
  return error;
}

}  // namespace

// --- Requests of the service -----------------------------------------------------------------------

void SSOInterfaceController::serviceWillBeginSignInWithCallback(const std::shared_ptr<SSOService>&,
                                                                SSOSignInUICompletion callback) {
  removeLoadingShieldView();
  loadingShieldView_ = SSOActivityShieldView::make();
  loadingShieldView_->displayAndAnimateInView(accountSelector_ ? accountSelector_->view() : nullptr);
  if (signInContext_) {
    signInContext_->signInCallback = std::move(callback);
    return;
  }
  // The request was cancelled before the service asked: the sign-in ends as cancelled rather than
  // never ending.
  removeLoadingShieldView();
  if (callback) callback(nullptr, nullptr, SSOService::errorForCancelWithDismissal(true));
}

void SSOInterfaceController::serviceStartSignInWithAuthAdvice(const std::shared_ptr<SSOService>& service,
                                                              const std::shared_ptr<SSOAuthAdvice>& advice) {
  const auto context = signInContext_;
  if (!advice) return;
  if (!context) {
    // Cancelled meanwhile: an outside sign-in the service now waits for ends as cancelled.
    if (advice->adviceCode() == SSOAuthAdviceCodeExternal)
      (void)service_->finishExternalSignInWithError(SSOService::errorForCancelWithDismissal(true));
    return;
  }
  if (advice->adviceCode() == SSOAuthAdviceCodeEmbedded) {
    auto screen = signInViewControllerWithService(service ? *service : *service_, context->signInCallback);
    context->signInViewController = screen;
    presentSignInViewController(screen, context->showsCancelButton);
    if (const auto signIn = screen->signIn()) {
      if (const auto gated = std::dynamic_pointer_cast<SSONFKOAuth2SignIn>(signIn); gated && advice->URI())
        gated->setAuthorizationURL(advice->URI());
      (void)signIn->startSigningIn();
    }
    return;
  }
  PLATFORM_ASSERT(advice->adviceCode() == SSOAuthAdviceCodeExternal,
                  "adviceCode must be EMBEDDED or EXTERNAL for " + std::to_string(advice->adviceCode()) + ".");
  auto fail = [this](const std::string& why) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "%@", why);
    (void)service_->finishExternalSignInWithError(externalSignInUnavailableError(why));
    removeLoadingShieldView();
  };
  auto browser = SSOMakeSafariSignIn();
  if (!browser) return fail("SSOSafariSignIn is not included in your project.");
  if (!advice->URI()) return fail("The advice names no sign-in page.");
  context->safariSignInDelegate = browser;
  const std::weak_ptr<SSOInterfaceController> weak = weak_from_this();
  const std::weak_ptr<SSOSignInContext> weakContext = context;
  auto cancellation = [weak, weakContext](const platform::Error& error) {
    auto self = weak.lock();
    if (!self) return;
    if (self->signInContext_ && self->signInContext_ == weakContext.lock()) self->signInContext_ = nullptr;
    (void)self->service_->finishExternalSignInWithError(error);
  };
  auto screen = browser->signInViewControllerWithAuthURL(*advice->URI(), std::move(cancellation));
  if (!screen) return fail("The outside browser gave no screen.");
  context->signInViewController = screen;
  presentSignInViewController(screen, context->showsCancelButton);
}

void SSOInterfaceController::serviceShowDialogWithTitle(const std::shared_ptr<SSOService>&, const std::string& title,
                                                        const platform::Error& error, std::function<void()> callback) {
  showDialogWithTitle(title, error, std::move(callback));
}

void SSOInterfaceController::serviceWillInvokeSignInCallback(const std::shared_ptr<SSOService>&) {
  if (signInContext_ && signInContext_->safariSignInDelegate) signInContext_->safariSignInDelegate->signInViewControllerWillBeDismissed();
}

// --- Cancel ------------------------------------------------------------------------------------------

namespace {

// A web sign-in screen that cannot leave yet (it is still sliding in) would go on with its page
// meanwhile, and a provider that answers at once would sign the account in after the cancel. Its
// page stops now, and its sign-in ends as closed on the next turn, unless the screen has left by
// then and said so itself (the sign-in reports once).
void endWebSignInNow(const std::shared_ptr<platform::ui::ViewController>& screen) {
  const auto web = std::dynamic_pointer_cast<NFKOAuth2ViewControllerTouch>(screen);
  if (!web) return;
  if (web->webView()) web->webView()->stopLoading();
  platform::MainQueue::instance()->async([weak = std::weak_ptr<NFKOAuth2ViewControllerTouch>(web)] {
    if (auto shown = weak.lock(); shown && shown->signIn()) shown->signIn()->windowWasClosed();
  });
}

}  // namespace

void SSOInterfaceController::cancelSteps(bool animated) {
  const auto keep = shared_from_this();
  cancelRequested_ = true;
  dismissAlertView();
  removeLoadingShieldView();
  const auto cancelError = SSOService::errorForCancelWithDismissal(true);
  if (!service_->finishExternalSignInWithError(cancelError) && signInContext_) {
    auto callback = std::move(signInContext_->signInCallback);
    signInContext_->signInCallback = nullptr;
    // A web sign-in screen reports its own closing; before it exists the callback ends the sign-in
    // (and may drop the context).
    const auto screen = signInContext_->signInViewController;
    if (!screen && callback) callback(nullptr, nullptr, cancelError);
    if (screen) endWebSignInNow(screen);
  }
  isCanceling_ = true;
  if (bottomSheetController_) {
    // The sheet's selector reports its leaving as a cancel of its flow.
    const auto sheet = bottomSheetController_;
    auto drop = [keep, sheet] {
      if (keep->bottomSheetController_ == sheet) keep->bottomSheetController_ = nullptr;
    };
    dismissWhenPossible(sheet->presentingViewController(), sheet, animated, drop);
  }
  dismissPushedViewControllersAnimated(animated, std::nullopt);
  isCanceling_ = false;
  // A multiple-selection selector sends no closing message: its flow ends here, as cancelled.
  if (accountSelector_ && accountSelector_->supportsMultipleSelection()) {
    const auto old = accountSelector_->oldIdentities();
    invokeSignInMultipleBlockWithIdentities(std::nullopt, cancelError);
    invokeSelectAccountsBlockWithOldIdentities(old, std::nullopt, cancelError);
  }
}

void SSOInterfaceController::cancelAndDismissViewControllersAnimated(bool animated) { cancelSteps(animated); }

void SSOInterfaceController::cancelAndDismissAnimated(bool animated) {
  const auto keep = shared_from_this();
  cancelSteps(animated);
  selfRetainer_ = nullptr;
}

void SSOInterfaceController::signInDidCancel() { cancelSteps(true); }
