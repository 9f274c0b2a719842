// The sign-in interface controller's answers to the account selector (a choice, the multiple
// selection closed, an account added or removed, a cancel, the selector leaving) and the invokers
// that end a selector flow.
#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/Interface/SSOInterfaceControllerOnce.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/SSOError.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/assert.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Dialogs/ZANAlertView.h"

namespace {

using Identity = SSOInterfaceController::Identity;
using Identities = SSOInterfaceController::Identities;

// Returns an owning pointer to the selector, taken from its own shared state and cast to the
// selector type; callers keep it for the whole call so the selector outlives releaseFlow, which
// drops accountSelector_.
std::shared_ptr<SSOAccountSelectorViewController> held(SSOAccountSelectorViewController& selector) {
  return std::static_pointer_cast<SSOAccountSelectorViewController>(selector.sharedFromThis());
}

// True only for an SSO-domain error with SSOErrorCodeCancelledNoDismiss; in that case the
// add-account handler pops the sign-in screen itself, because it is still shown.
bool isCancelledWithScreensShown(const platform::Error& error) {
  return error.domain() == kSSOErrorDomain && error.code() == SSOErrorCodeCancelledNoDismiss;
}

}  // namespace

// A selector that is not a bottom sheet unwinds the pushed screens and passes on the selection. A
// bottom sheet is dismissed without the selection, and nothing happens if no sheet is stored.
void SSOInterfaceController::dismissSelectorScreens(const SSOAccountSelectorViewController& selector,
                                                    const std::optional<Identities>& selected) {
  if (selector.appearance() != kSSOAccountSelectorAppearanceBottomSheet) {
    dismissPushedViewControllersAnimated(true, selected);
    return;
  }
  const auto sheet = bottomSheetController_;
  if (!sheet) return;
  const auto self = shared_from_this();
  // Clears bottomSheetController_ only if it still holds this sheet, so a sheet presented while
  // this one was leaving is not dropped.
  auto drop = [self, sheet] {
    if (self->bottomSheetController_ == sheet) self->bottomSheetController_ = nullptr;
  };
  dismissWhenPossible(sheet->presentingViewController(), sheet, true, drop);
}

// --- A choice --------------------------------------------------------------------------------------

void SSOInterfaceController::accountSelectorDidSwitchFromIdentity(SSOAccountSelectorViewController& selector,
                                                                 Identity oldIdentity, Identity newIdentity,
                                                                 std::function<void(bool switched)> completionHandler) {
  // Both the controller and the selector are held because the invokers call releaseFlow. The flag
  // set next makes accountSelectorWillDismissWithSelectedIdentity return early, so this dismissal
  // is not reported a second time as a cancel.
  const auto keep = shared_from_this();
  const auto keepSelector = held(selector);
  selector.setExternallyTriggeredDismissal(true);
  // With a new identity, an old one means a switch (old A, new B gives switch(A, B) and completion
  // true), and no old one means a first sign-in. With no new identity, the old account is reported
  // as left with no replacement: switch(A, null) and completion false.
  if (newIdentity) {
    dismissSelectorScreens(selector, listOf(newIdentity));
    if (oldIdentity) {
      invokeSwitchAccountBlockWithOldIdentity(oldIdentity, newIdentity, std::nullopt);
    } else {
      invokeSignInBlockWithIdentity(newIdentity, std::nullopt);
    }
    if (completionHandler) completionHandler(true);
    return;
  }
  PLATFORM_ASSERT(oldIdentity != nullptr, "Not possible to be switching accounts if oldIdentity was not set.");
  dismissSelectorScreens(selector, std::nullopt);
  invokeSwitchAccountBlockWithOldIdentity(oldIdentity, nullptr, std::nullopt);
  if (completionHandler) completionHandler(false);
}

void SSOInterfaceController::accountSelectorDidSwitchFromIdentities(SSOAccountSelectorViewController& selector,
                                                                   const Identities& oldIdentities,
                                                                   const Identities& toIdentities) {
  const auto keep = shared_from_this();
  const auto keepSelector = held(selector);
  // The lists are copied before the screens are dismissed, so the blocks get values that do not
  // depend on the caller's containers.
  const Identities before = oldIdentities, after = toIdentities;
  selector.setExternallyTriggeredDismissal(true);
  dismissPushedViewControllersAnimated(true, after);
  // At most one block is told: the multiple sign-in block wins over the select-accounts block, and
  // with neither set nothing is reported.
  if (signInMultipleFinishBlock_) {
    invokeSignInMultipleBlockWithIdentities(after, std::nullopt);
  } else if (selectAccountsBlock_) {
    invokeSelectAccountsBlockWithOldIdentities(before, after, std::nullopt);
  }
}

// --- Adding an account -----------------------------------------------------------------------------

void SSOInterfaceController::popSignInScreen(const std::shared_ptr<SSOSignInContext>& context) {
  // Clears signInContext_ only when it is this context, so a newer sign-in's context survives. The
  // screen is then popped if it is on a navigation stack, dismissed if presented, and otherwise
  // left alone.
  const auto screen = context ? context->signInViewController : nullptr;
  if (signInContext_ == context) signInContext_ = nullptr;
  if (!screen) return;
  if (const auto navigation = screen->navigationController()) {
    navigation->popViewController(true);
  } else if (screen->presentingViewController()) {
    screen->dismissViewController(true);
  }
}

// The identity decides how a pending switch-account block is told; see
// invokeCallbackBlocksWithCancelError.
void SSOInterfaceController::endSelectorFlowWithCancel(const Identity& identity) {
  dismissPushedViewControllersAnimated(true, std::nullopt);
  invokeCallbackBlocksWithCancelError(identity);
}

void SSOInterfaceController::accountSelectorAddAccountButtonDidTap(SSOAccountSelectorViewController& selector,
                                                                  platform::ui::IndexPath indexPath) {
  const auto self = shared_from_this();
  const auto selectorPtr = held(selector);
  selector.setExternallyTriggeredDismissal(true);
  // The service's UI requests read signInContext_; the sign-in screen gets a cancel button only
  // when the selector is a bottom sheet. cancelRequested_ is reset so that a cancel from before
  // this tap does not end this flow.
  auto context = std::make_shared<SSOSignInContext>();
  context->showsCancelButton = selector.appearance() == kSSOAccountSelectorAppearanceBottomSheet;
  signInContext_ = context;
  cancelRequested_ = false;
  // The list is gone when the selector was a bottom sheet (it closed before telling of the tap) or
  // the host cancelled meanwhile: a request that ends without an account then ends the flow.
  auto listGone = [self, selectorPtr] {
    return selectorPtr->appearance() == kSSOAccountSelectorAppearanceBottomSheet || self->cancelRequested_;
  };
  auto finished = [self, selectorPtr, context, indexPath, listGone](Identity identity, Error error) {
    self->removeLoadingShieldView();
    // On error the dismissal flag is cleared again, so a later leave of the selector reports a
    // cancel. Cancels get no alert and keep the row selected. Then a gone list ends the flow, and
    // a cancel with screens shown pops the sign-in screen; any other error leaves the selector
    // open.
    if (error) {
      selectorPtr->setExternallyTriggeredDismissal(false);
      if (!SSOService::isSignInCancelledError(*error) && !isCancelledWithScreensShown(*error)) {
        self->showAlertViewForError(error, SSOStringIDErrorUnableToAddAccount);
        if (selectorPtr->isCollectionViewLoaded()) selectorPtr->collectionView()->deselectItemAtIndexPath(indexPath, true);
      }
      if (listGone()) {
        self->endSelectorFlowWithCancel(selectorPtr->signedInIdentity());
      } else if (isCancelledWithScreensShown(*error)) {
        self->popSignInScreen(context);
      }
      return;
    }
    // The new identity passes the account filter before it is used. A refusal shows the filter's
    // title and message as an error dialog, after the flow has ended or the sign-in screen has
    // been popped.
    self->filterIdentity(identity, nullptr, [self, selectorPtr, context, identity, listGone](
                                                Identity, std::int64_t verdict, std::optional<std::string> title,
                                                std::optional<std::string> message) {
      if (verdict == kSSOAccountFilterVerdictAccept) {
        self->finishAddAccountWithAccountSelector(*selectorPtr, identity, std::nullopt);
        return;
      }
      auto alert = ZANAlertView::errorDialog();
      alert->setTitle(std::move(title));
      alert->setSubtitle(std::move(message));
      if (listGone()) {
        self->endSelectorFlowWithCancel(selectorPtr->signedInIdentity());
      } else {
        self->popSignInScreen(context);
      }
      self->showAlertView(alert);
    });
  };
  // The controller is the UI delegate, so the service's requests arrive at its
  // serviceWillBeginSignInWithCallback and serviceStartSignInWithAuthAdvice.
  service_->signInWithUIDelegate(self, sso_interface::once<Identity, Error>(std::move(finished)));
}

void SSOInterfaceController::finishAddAccountWithAccountSelector(SSOAccountSelectorViewController& selector,
                                                                 const Identity& newIdentity, const Error& error) {
  const auto keep = shared_from_this();
  const auto keepSelector = held(selector);
  // In multiple selection the new account joins the list, selected, and the flow goes on. Only the
  // sign-in context is dropped, and the sign-in screen is popped.
  if (selector.supportsMultipleSelection()) {
    selector.addAndSelectIdentity(newIdentity);
    signInContext_ = nullptr;
    if (const auto navigation = selector.navigationController()) navigation->popViewController(true);
    return;
  }
  // The old identity is read before updateSignedInIdentity replaces it. An old one reports a
  // switch (or, on error, only the error), and none reports a sign-in with the new identity and
  // the error.
  const auto oldIdentity = selector.signedInIdentity();
  selector.updateSignedInIdentity(newIdentity, true);
  selector.setExternallyTriggeredDismissal(true);
  dismissPushedViewControllersAnimated(true, listOf(newIdentity));
  if (oldIdentity) {
    if (error) {
      invokeSwitchAccountBlockWithOldIdentity(nullptr, nullptr, error);
    } else {
      invokeSwitchAccountBlockWithOldIdentity(oldIdentity, newIdentity, std::nullopt);
    }
  } else {
    invokeSignInBlockWithIdentity(newIdentity, error);
  }
}

// --- Closing -----------------------------------------------------------------------------------------

void SSOInterfaceController::accountSelectorDidCancelWithIdentity(SSOAccountSelectorViewController& selector,
                                                                 Identity identity) {
  const auto keep = shared_from_this();
  const auto keepSelector = held(selector);
  selector.setExternallyTriggeredDismissal(true);
  // isCanceling_ is true only while the selector screens are dismissed, and false again before the
  // blocks are told.
  isCanceling_ = true;
  dismissSelectorScreens(selector, std::nullopt);
  isCanceling_ = false;
  invokeCallbackBlocksWithCancelError(identity);
}

void SSOInterfaceController::accountSelectorWillDismissWithSelectedIdentity(SSOAccountSelectorViewController& selector,
                                                                           Identity identity) {
  // Flows this controller ends set the flag first, so only a leave it did not start reports a
  // cancel here.
  if (selector.externallyTriggeredDismissal()) return;
  const auto keep = shared_from_this();
  invokeCallbackBlocksWithCancelError(identity);
}

// Every block that is set is told. The sign-in blocks always get the cancel error. The switch
// block gets (identity, null) with no error when the identity has no userID or the service no
// longer lists it; for example, account A was removed in the selector and the selector was then
// closed. Otherwise it gets the cancel error.
void SSOInterfaceController::invokeCallbackBlocksWithCancelError(const Identity& identity) {
  const auto keep = shared_from_this();
  const auto cancelError = SSOService::errorForCancelWithDismissal(true);
  if (signInFinishBlock_) invokeSignInBlockWithIdentity(nullptr, cancelError);
  if (signInMultipleFinishBlock_) invokeSignInMultipleBlockWithIdentities(std::nullopt, cancelError);
  if (switchAccountBlock_) {
    bool removed = false;
    if (identity) {
      const auto userID = identity->userID();
      const auto identities = service_->identities();
      removed = !userID || identities.find(*userID) == identities.end();
    }
    if (removed) {
      invokeSwitchAccountBlockWithOldIdentity(identity, nullptr, std::nullopt);
    } else {
      invokeSwitchAccountBlockWithOldIdentity(nullptr, nullptr, cancelError);
    }
  }
}

// --- Invokers: the flow ends. The controller lets go of itself and the selector before the host's
// completion runs, so that a flow the host starts from its completion keeps its own. -------------

void SSOInterfaceController::invokeSignInBlockWithIdentity(const Identity& identity, const Error& error) {
  const auto keep = shared_from_this();
  // A moved-from std::function is left in an unspecified state, so the member is set empty
  // explicitly. Taking the block out first means it runs at most once, and a block the host sets
  // from its completion is not cleared. The three invokers below follow the same steps.
  auto block = std::move(signInFinishBlock_);
  signInFinishBlock_ = nullptr;
  releaseFlow();
  if (block) block(identity, error);
}

void SSOInterfaceController::invokeSignInMultipleBlockWithIdentities(const std::optional<Identities>& identities,
                                                                     const Error& error) {
  const auto keep = shared_from_this();
  auto block = std::move(signInMultipleFinishBlock_);
  signInMultipleFinishBlock_ = nullptr;
  releaseFlow();
  if (block) block(identities, error);
}

void SSOInterfaceController::invokeSwitchAccountBlockWithOldIdentity(const Identity& oldIdentity,
                                                                     const Identity& newIdentity, const Error& error) {
  const auto keep = shared_from_this();
  auto block = std::move(switchAccountBlock_);
  switchAccountBlock_ = nullptr;
  releaseFlow();
  if (block) block(oldIdentity, newIdentity, error);
}

void SSOInterfaceController::invokeSelectAccountsBlockWithOldIdentities(const std::optional<Identities>& oldIdentities,
                                                                        const std::optional<Identities>& newIdentities,
                                                                        const Error& error) {
  const auto keep = shared_from_this();
  auto block = std::move(selectAccountsBlock_);
  selectAccountsBlock_ = nullptr;
  releaseFlow();
  if (block) block(oldIdentities, newIdentities, error);
}

// Drops the controller's hold on itself and on the selector; callers hold keep so the rest of
// their call still runs.
void SSOInterfaceController::releaseFlow() {
  selfRetainer_ = nullptr;
  accountSelector_ = nullptr;
}

// --- Removal, alerts, the account manager, the filter ---------------------------------------------------

void SSOInterfaceController::accountSelectorRemoveIdentity(SSOAccountSelectorViewController&, Identity identity,
                                                          std::function<void(std::optional<platform::Error>)> callback) {
  const auto self = shared_from_this();
  // If forgetIdentity answers before it returns, answered is already true, and the finished
  // fetcher is not stored for a later cancel.
  auto answered = std::make_shared<bool>(false);
  auto fetcher = service_->forgetIdentity(identity, [self, callback, answered](std::optional<platform::Error> error) {
    *answered = true;
    self->fetcherForTokenRevocation_.reset();
    // A failure shows the sign-out alert and is then passed to the selector's callback.
    if (error) self->showAlertViewForError(error, SSOStringIDErrorUnableToSignOut);
    if (callback) callback(error);
  });
  if (!*answered) fetcherForTokenRevocation_ = fetcher;
}

void SSOInterfaceController::accountSelectorDidCancelIdentityRemoval(SSOAccountSelectorViewController&) {
  // Stops the revocation fetch only if it still exists, and then forgets it in either case.
  if (auto fetcher = fetcherForTokenRevocation_.lock()) fetcher->stopFetching();
  fetcherForTokenRevocation_.reset();
}

void SSOInterfaceController::accountSelectorShowAlertView(SSOAccountSelectorViewController&,
                                                         const std::shared_ptr<ZANAlertView>& alertView) {
  showAlertView(alertView);
}

void SSOInterfaceController::accountSelectorManageAccountButtonDidTap(SSOAccountSelectorViewController&) {
  // A manager screen supplied by the delegate is pushed. Failing that, the delegate may show one
  // itself by returning true. Without a delegate, or with neither answer, the assertion fires.
  const auto delegate = delegate_.lock();
  if (delegate) {
    if (auto manager = delegate->accountManagerForInterfaceController(*this)) {
      pushViewController(*manager);
      return;
    }
    if (delegate->interfaceControllerShowAccountManager(*this)) return;
  }
  PLATFORM_ASSERT(false,
                  "Either interfaceControllerShowAccountManager: or accountManagerForInterfaceController: should be implemented");
}

// The selector's profile is passed through; the add-account path filters with a null profile
// instead.
void SSOInterfaceController::accountSelectorFilterIdentity(SSOAccountSelectorViewController&, Identity identity,
                                                          SSOProfilePtr profile, SSOAccountFilterCallback callback) {
  filterIdentity(identity, profile, std::move(callback));
}
