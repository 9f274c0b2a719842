// How the sign-in interface controller puts its screens up and takes them down: pushes (to the
// host, or on a navigation controller of its own that it presents first), modal presentations,
// the dismissal at the end of a flow, the web sign-in screen and the bottom sheet's cancel.
#include "SSOAuth/Interface/SSOInterfaceController.h"

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOCloseBarButtonItem.h"
#include "SSOAuth/Interface/SSOExternalBrowserViewController.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/WebSignIn/SSOFastSetupSignInViewController.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "platform/base/assert.h"
#include "platform/dispatch/delayed_blocks.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/window/interface.h"

namespace {

// Runs `body` inside a layer transaction whose completion is `completion`.
template <class Body>
void inTransaction(std::function<void()> completion, Body&& body) {
  platform::ui::Transaction::begin();
  // Setting the completion before body lets body clear it, as pushViewController does when the
  // host declines the push.
  platform::ui::Transaction::setCompletionBlock(std::move(completion));
  body();
  platform::ui::Transaction::commit();
}

}  // namespace

// Calls done at once when the presenter is gone or no longer shows `presented`. When
// dismissViewController refuses, it retries every 0.05 s; after 200 retries (about 10 s) it gives
// up and calls done without dismissing.
void SSOInterfaceController::dismissWhenPossible(const std::weak_ptr<platform::ui::ViewController>& presenter,
                                                 const ViewControllerPtr& presented, bool animated,
                                                 const std::function<void()>& done, int attempt) {
  constexpr int kAttempts = 200;
  constexpr double kRetryDelay = 0.05;
  const auto shown = presenter.lock();
  if (!shown || shown->presentedViewController() != presented) return done();
  if (shown->dismissViewController(animated, done)) return;
  if (attempt >= kAttempts) return done();
  platform::runAfterDelay(kRetryDelay, [presenter, presented, animated, done, attempt] {
    // The delayed retry is sent back to the main queue, so each attempt runs on the main thread.
    platform::MainQueue::instance()->async([presenter, presented, animated, done, attempt] {
      dismissWhenPossible(presenter, presented, animated, done, attempt + 1);
    });
  });
}

void SSOInterfaceController::pushViewController(const ViewControllerPtr& controller, std::function<void()> completion) {
  if (auto delegate = delegate_.lock()) {
    bool taken = false;
    // The host's push runs inside a transaction, so a push it takes finishes with the completion
    // once the transaction completes.
    inTransaction(completion, [&] {
      taken = delegate->interfaceControllerPushViewController(*this, controller);
      // Clearing the completion when the host declines keeps it from running twice: once from this
      // transaction and again from the fallback below.
      if (!taken) platform::ui::Transaction::setCompletionBlock(nullptr);
    });
    if (taken) return;
  }
  // The first push builds the controller's own navigation controller with this screen as its root
  // and presents it: a form sheet on iPad, full screen elsewhere. Later pushes go onto it.
  if (!navigationController_) {
    navigationController_ = SSONavigationController::make(controller, navigationStyle());
    if (platform::ui::Interface::shared().idiom() == platform::ui::UserInterfaceIdiom::Pad) {
      navigationController_->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
      navigationController_->setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
    } else {
      navigationController_->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
    }
    const auto presenting = presentingViewController();
    if (!presenting || !presenting->presentViewController(navigationController_, true, completion)) {
      // Nothing to present from: the screen cannot be shown, and the flow's shield goes.
      if (completion) completion();
    }
    return;
  }
  // The push runs inside a transaction so the completion waits for its animation.
  inTransaction(std::move(completion), [&] { navigationController_->pushViewController(controller, true); });
}

void SSOInterfaceController::presentViewController(const ViewControllerPtr& controller, std::function<void()> completion) {
  if (auto delegate = delegate_.lock())
    if (delegate->interfaceControllerPresentViewController(*this, controller, completion)) return;
  // Without the host, the screen is presented from the controller's own navigation controller when
  // there is one, so it appears above the flow's screens, and otherwise from the presenting
  // controller.
  ViewControllerPtr presenter = navigationController_;
  if (!presenter) presenter = presentingViewController();
  if (!presenter || !presenter->presentViewController(controller, true, completion)) {
    if (completion) completion();
  }
}

void SSOInterfaceController::dismissPushedViewControllersAnimated(bool animated,
                                                                  const std::optional<Identities>& selectedIdentities,
                                                                  std::function<void()> dismissed) {
  // The sign-in screen is read before the context is cleared, because the external-browser case
  // below still needs it.
  const auto screen = signInContext_ ? signInContext_->signInViewController : nullptr;
  signInContext_ = nullptr;
  const std::weak_ptr<SSOInterfaceControllerDelegate> dismissalDelegate = delegate_;
  const auto self = shared_from_this();
  auto afterDismissal = [self, dismissalDelegate] {
    if (auto delegate = dismissalDelegate.lock()) delegate->interfaceControllerDidDismissPushedViewControllers(*self);
  };
  auto done = [afterDismissal, dismissed] {
    afterDismissal();
    if (dismissed) dismissed();
  };
  if (auto delegate = delegate_.lock()) {
    // A missing list reaches the host as an empty one. When either host method answers true, the
    // host has removed the screens and done runs at once.
    if (delegate->interfaceControllerDismissPushedViewControllersSelectedAccounts(*this, selectedIdentities.value_or(Identities{}),
                                                                              animated) ||
        delegate->interfaceControllerDismissPushedViewControllers(*this)) {
      done();
      return;
    }
  }
  if (navigationController_) {
    const auto navigation = navigationController_;
    // navigationController_ is cleared before dismissed runs, so a flow restarted from dismissed
    // builds a new navigation controller instead of pushing onto the closed one; the equality
    // check spares a newer controller.
    auto finish = [self, navigation, afterDismissal, dismissed] {
      afterDismissal();
      if (self->navigationController_ == navigation) self->navigationController_ = nullptr;
      if (dismissed) dismissed();
    };
    dismissWhenPossible(navigation->presentingViewController(), navigation, animated, finish);
    return;
  }
  // With no navigation controller of its own, only a modally presented external browser screen is
  // taken down, always animated whatever `animated` says; otherwise there is nothing to remove and
  // done runs at once.
  if (std::dynamic_pointer_cast<SSOExternalBrowserViewController>(screen) && screen->presentingViewController()) {
    dismissWhenPossible(screen->presentingViewController(), screen, true, done);
    return;
  }
  done();
}

std::shared_ptr<SSOSignInViewController> SSOInterfaceController::signInViewControllerWithService(
    SSOService& service, SSOSignInContext::SignInCallback completion) {
  const auto& configuration = service.configuration();
  SSOSignInViewController::CompletionHandler handler = std::move(completion);
  std::shared_ptr<SSOSignInViewController> screen;
  // Fast setup decides which of the two screen types is built; both share the same completion
  // handler.
  if (configuration->enableFastSetup()) {
    screen = SSOFastSetupSignInViewController::make(configuration, std::move(handler));
  } else {
    screen = SSOSignInViewController::make(configuration, std::move(handler));
  }
  if (const auto signIn = screen->signIn()) {
    // The configuration's fetcher service is handed to the screen's authentication only when both
    // exist; the setter's result is ignored.
    if (const auto auth = signIn->authentication(); auth && configuration->fetcherService())
      (void)auth->setFetcherService(configuration->fetcherService());
  }
  return screen;
}

void SSOInterfaceController::presentSignInViewController(const ViewControllerPtr& controller, bool showsCancelButton) {
  // Weak captures keep the shield and close-button closures from keeping the controller alive.
  const std::weak_ptr<SSOInterfaceController> weak = weak_from_this();
  auto removeShield = [weak] {
    if (auto self = weak.lock()) self->removeLoadingShieldView();
  };
  if (auto web = std::dynamic_pointer_cast<SSOSignInViewController>(controller)) {
    web->setDisableAutorotation(!shouldAutorotate());
    web->setSupportedOrientations(supportedOrientations());
    // A close button needs both the caller's request and the host's answer, which defaults to
    // true.
    if (showsCancelButton && shouldShowCancelButton()) {
      web->setCloseItem(SSOMakeCloseBarButtonItem(weak, [weak] {
        if (auto self = weak.lock()) self->signInDidCancel();
      }));
    }
    pushViewController(controller, std::move(removeShield));
    return;
  }
  if (std::dynamic_pointer_cast<SSOExternalBrowserViewController>(controller)) {
    presentViewController(controller, std::move(removeShield));
    return;
  }
  // Any other screen type reaches only this assertion; nothing is presented and the loading shield
  // stays.
  PLATFORM_ASSERT(false, "Only SSOSignInViewControllers or SFSafariViewController should be presented.");
}

void SSOInterfaceController::bottomSheetControllerDidCancel(ZANBottomSheetController& controller) {
  const auto self = shared_from_this();
  // The controller is turned back into its shared pointer so the retrying dismissal can hold it
  // across delays.
  const auto sheet = std::static_pointer_cast<ZANBottomSheetController>(controller.sharedFromThis());
  // The sheet is dropped only if it is still the current one, so a sheet shown meanwhile stays
  // referenced.
  auto drop = [self, sheet] {
    if (self->bottomSheetController_ == sheet) self->bottomSheetController_ = nullptr;
  };
  dismissWhenPossible(sheet->presentingViewController(), sheet, true, drop);
}
