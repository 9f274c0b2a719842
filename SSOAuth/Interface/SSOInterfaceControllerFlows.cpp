// The flows a host starts on the sign-in interface controller: sign in, add an account, select
// several accounts, multiple sign-in, switch, reauthenticate, and the host's filter of accounts.
#include <algorithm>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/Interface/SSOInterfaceControllerOnce.h"
#include "platform/base/assert.h"
#include "platform/dispatch/main_queue.h"
#include "uikit/Dialogs/ZANAlertView.h"

namespace {

using Identity = SSOInterfaceController::Identity;
using Identities = SSOInterfaceController::Identities;

// Compares shared pointers, so an identity counts as present only when the very same object is in
// the list, not merely an equal one.
bool contains(const Identities& identities, const Identity& identity) {
  return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

}  // namespace

// A null identity gives std::nullopt, not an empty list; dismissPushedViewControllersAnimated
// later turns a missing list into an empty one for the host through value_or.
std::optional<SSOInterfaceController::Identities> SSOInterfaceController::listOf(const Identity& identity) {
  if (!identity) return std::nullopt;
  return Identities{identity};
}

// --- Selectors -------------------------------------------------------------------------------------

void SSOInterfaceController::showSingleSelector(const Identity& signedInIdentity, std::optional<bool> disableAccountManagement) {
  const auto delegate = delegate_.lock();
  // The bottom sheet is used only when a delegate exists and answers exactly
  // kSSOAccountSelectorAppearanceBottomSheet; an unanswered std::nullopt compares unequal, so it
  // falls through to the pushed selector.
  const bool sheet = delegate && delegate->interfaceControllerAccountSelectorAppearance(*this) == kSSOAccountSelectorAppearanceBottomSheet;
  // The selector gets the controller only as a weak owner, so it never keeps the controller alive;
  // the flows use selfRetainer_ for that.
  const std::weak_ptr<SSOAccountSelectorDelegate> owner = weak_from_this();
  // The sheet variant takes no cancel-button, rotation, orientation or title answers. It is
  // presented modally, and when there is nothing to present from, nothing appears even though
  // accountSelector_ and bottomSheetController_ are already set.
  if (sheet) {
    auto selector = SSOAccountSelectorViewController::make(service_, shouldRequireSignIn(), signedInIdentity, owner);
    if (disableAccountManagement) selector->setDisableAccountManagement(*disableAccountManagement);
    accountSelector_ = selector;
    auto bottomSheet = ZANBottomSheetController::make(selector);
    bottomSheet->setUsePreferredHeight(true);
    // Being the sheet's delegate is what routes a cancel of the sheet to
    // bottomSheetControllerDidCancel.
    bottomSheet->setDelegate(shared_from_this());
    bottomSheetController_ = bottomSheet;
    if (const auto presenting = presentingViewController()) presenting->presentViewController(bottomSheet, true);
    return;
  }
  // The pushed variant carries the host's answers for the cancel button, rotation, orientations
  // and accounts header.
  auto selector = SSOAccountSelectorViewController::make(service_, shouldShowCancelButton(), shouldAutorotate(),
                                                         supportedOrientations(), shouldRequireSignIn(),
                                                         titleForAccountSelector(), signedInIdentity, owner);
  if (disableAccountManagement) selector->setDisableAccountManagement(*disableAccountManagement);
  accountSelector_ = selector;
  pushViewController(selector);
}

// The multiple selector is always pushed, whatever the appearance answer; it starts from
// selectedIdentities.
void SSOInterfaceController::pushMultipleSelector(const Identities& selectedIdentities) {
  auto selector = SSOAccountSelectorViewController::makeForMultipleSelection(
      service_, shouldAutorotate(), supportedOrientations(), shouldRequireSignIn(), titleForAccountSelector(),
      selectedIdentities, weak_from_this());
  accountSelector_ = selector;
  pushViewController(selector);
}

// --- Flows -----------------------------------------------------------------------------------------

void SSOInterfaceController::startSignInWithOptions(std::uint64_t options, SignInCompletion completion) {
  // The strong reference goes into selfRetainer_ below, keeping the controller alive while the
  // selector is up even if the caller drops it.
  const auto self = shared_from_this();
  // The wrapper marks the account selected in the service only on success (non-null identity and
  // no error), then forwards both values unchanged.
  SignInCompletion wrapped = [service = service_, completion = std::move(completion)](Identity identity, Error error) {
    if (identity && !error) service->markIdentityAsSelected(*identity);
    if (completion) completion(identity, error);
  };
  // With no accounts there is nothing to pick, so the flow goes straight to adding one, with a
  // cancel button; selfRetainer_ is not set on this path, because the add-account closures capture
  // self themselves.
  if (service_->identities().empty()) {
    startAddAccountShowingCancelButton(true, std::move(wrapped));
    return;
  }
  // Only the DisableAccountManagement bit of options is read, and it is passed as an engaged
  // optional, so the selector's setting is always written here; startSwitchAccount passes
  // std::nullopt and leaves it alone.
  showSingleSelector(nullptr, (options & SSOSignInOptionsDisableAccountManagement) != 0);
  selfRetainer_ = self;
  signInFinishBlock_ = std::move(wrapped);
}

// Each run gets a fresh sign-in context and clears cancelRequested_, including a retry after a
// rejected account, so a cancel only counts for the run it happened in.
void SSOInterfaceController::startAddAccountShowingCancelButton(bool showsCancelButton, SignInCompletion completion) {
  auto context = std::make_shared<SSOSignInContext>();
  context->showsCancelButton = showsCancelButton;
  signInContext_ = context;
  cancelRequested_ = false;
  const auto self = shared_from_this();
  // Capturing self strongly keeps the controller alive until the service answers; the once wrapper
  // at the end makes any second answer from the service a no-op.
  auto finished = [self, showsCancelButton, completion](Identity identity, Error error) {
    self->removeLoadingShieldView();
    // Computed before branching, so every dismissal in this run reports the same list: one
    // account, or none.
    const auto selected = listOf(identity);
    // On error the host's filter is never asked; the completion gets the identity and error as
    // received.
    if (error) {
      // -204: the screens that produced it are gone already.
      if (!SSOService::isSignInCancelledError(*error)) self->dismissPushedViewControllersAnimated(true, selected);
      if (completion) completion(identity, error);
      return;
    }
    // A null profile makes filterIdentity fetch one before asking the host, and the verdict always
    // arrives on a later main-queue turn.
    self->filterIdentity(identity, nullptr, [self, showsCancelButton, completion, selected](
                                                Identity verdictIdentity, std::int64_t verdict,
                                                std::optional<std::string> title, std::optional<std::string> message) {
      // Only the accept verdict keeps the account. Any other value rejects it: the screens leave
      // unanimated, an error dialog shows the host's title and message, and sign-in starts over.
      if (verdict == kSSOAccountFilterVerdictAccept) {
        self->dismissPushedViewControllersAnimated(true, selected);
        // The completion gets the identity handed back with the verdict, which the fetch path may
        // return as a different object than identity.
        if (completion) completion(verdictIdentity, std::nullopt);
        return;
      }
      // The new sign-in starts once the rejected account's screens are gone: started earlier, its
      // screen would be pushed on the navigation controller that is leaving and closed with it.
      // A cancel meanwhile ends the flow instead.
      self->dismissPushedViewControllersAnimated(false, std::nullopt, [self, showsCancelButton, completion] {
        // A rejected run never calls the completion itself; the retry carries the same completion
        // and cancel-button choice, so the caller hears from whichever run ends the loop.
        if (!self->cancelRequested_) return self->startAddAccountShowingCancelButton(showsCancelButton, completion);
        if (completion) completion(nullptr, SSOService::errorForCancelWithDismissal(true));
      });
      // The dialog is shown at once, while the unanimated dismissal is still under way.
      auto alert = ZANAlertView::errorDialog();
      alert->setTitle(std::move(title));
      alert->setSubtitle(std::move(message));
      alert->show();
    });
  };
  service_->signInWithUIDelegate(self, sso_interface::once<Identity, Error>(std::move(finished)));
}

// With no accounts given, the flow becomes multiple sign-in; the caller's completion still gets
// the original empty list as the old accounts and whatever was added as the new ones.
void SSOInterfaceController::startSelectAccounts(const Identities& identities, SelectAccountsCompletion completion) {
  if (identities.empty()) {
    startMultipleSignIn([identities, completion = std::move(completion)](std::optional<Identities> added, Error error) {
      if (completion) completion(identities, std::move(added), std::move(error));
    });
    return;
  }
  const auto self = shared_from_this();
  pushMultipleSelector(identities);
  selfRetainer_ = self;
  // The stored block diffs the two lists by pointer. Example: before {A, B}, after {B, C}
  // unselects A, selects C and leaves B alone. A missing list counts as empty; on error nothing is
  // marked, but both lists still reach the completion.
  selectAccountsBlock_ = [service = service_, completion = std::move(completion)](
                             std::optional<Identities> oldIdentities, std::optional<Identities> newIdentities, Error error) {
    if (!error) {
      const auto& before = oldIdentities ? *oldIdentities : Identities{};
      const auto& after = newIdentities ? *newIdentities : Identities{};
      for (const auto& identity : before)
        if (identity && !contains(after, identity)) service->markIdentityAsUnselected(*identity);
      for (const auto& identity : after)
        if (identity && !contains(before, identity)) service->markIdentityAsSelected(*identity);
    }
    if (completion) completion(std::move(oldIdentities), std::move(newIdentities), std::move(error));
  };
}

void SSOInterfaceController::startMultipleSignIn(MultipleSignInCompletion completion) {
  const auto self = shared_from_this();
  // As in sign-in, no accounts means adding one; the single result reaches the completion as a
  // one-element list, or std::nullopt when no identity came back.
  if (service_->identities().empty()) {
    startAddAccountShowingCancelButton(true, [service = service_, completion = std::move(completion)](Identity identity,
                                                                                                     Error error) {
      if (identity && !error) service->markIdentityAsSelected(*identity);
      if (completion) completion(listOf(identity), std::move(error));
    });
    return;
  }
  selfRetainer_ = self;
  // On success every non-null account in the result is marked selected; nothing is unselected,
  // because this flow starts from an empty selection.
  signInMultipleFinishBlock_ = [service = service_, completion = std::move(completion)](std::optional<Identities> identities,
                                                                                       Error error) {
    if (!error && identities)
      for (const auto& identity : *identities)
        if (identity) service->markIdentityAsSelected(*identity);
    if (completion) completion(std::move(identities), std::move(error));
  };
  pushMultipleSelector({});
}

void SSOInterfaceController::startSwitchAccount(const Identity& identity, SwitchCompletion completion) {
  // The switch flow needs the current account so the selector can show it as signed in.
  PLATFORM_ASSERT(identity != nullptr, "startSwitchAccount:completed: should always be called with a valid identity.");
  const auto self = shared_from_this();
  // std::nullopt leaves the selector's account-management setting unchanged.
  showSingleSelector(identity, std::nullopt);
  selfRetainer_ = self;
  switchAccountBlock_ = [service = service_, completion = std::move(completion)](Identity oldIdentity, Identity newIdentity,
                                                                                Error error) {
    // Picking the account that is already signed in changes nothing in the service. Otherwise the
    // old account is unselected and the new one selected, each only when non-null; the completion
    // runs either way.
    if (newIdentity != oldIdentity && !error) {
      if (oldIdentity) service->markIdentityAsUnselected(*oldIdentity);
      if (newIdentity) service->markIdentityAsSelected(*newIdentity);
    }
    if (completion) completion(std::move(oldIdentity), std::move(newIdentity), std::move(error));
  };
}

// Differs from reauthenticateUser only in how the service is asked: by identity here, by email
// there; the rest is shared in reauthenticate.
void SSOInterfaceController::reauthenticateIdentity(const Identity& identity, SignInCompletion completion) {
  reauthenticate([identity](SSOService& service, const std::shared_ptr<SSOInterfaceController>& self,
                            SSOService::SignInCallback callback) {
    service.reauthenticateIdentity(identity, self, std::move(callback));
  }, std::move(completion));
}

void SSOInterfaceController::reauthenticateUser(const std::string& userEmail, SignInCompletion completion) {
  reauthenticate([userEmail](SSOService& service, const std::shared_ptr<SSOInterfaceController>& self,
                             SSOService::SignInCallback callback) {
    service.reauthenticateUser(userEmail, self, std::move(callback));
  }, std::move(completion));
}

// Unlike adding an account, reauthentication always offers a cancel button and never asks the
// host's filter: the result goes straight to the completion.
void SSOInterfaceController::reauthenticate(const ReauthenticationRequest& request, SignInCompletion completion) {
  auto context = std::make_shared<SSOSignInContext>();
  context->showsCancelButton = true;
  signInContext_ = context;
  cancelRequested_ = false;
  const auto self = shared_from_this();
  request(*service_, self, sso_interface::once<Identity, Error>([self, completion](Identity signedIn, Error error) {
    self->removeLoadingShieldView();
    // -204: the screens that produced it are gone already.
    if (!error || !SSOService::isSignInCancelledError(*error)) self->dismissPushedViewControllersAnimated(true, listOf(signedIn));
    if (completion) completion(signedIn, error);
  }));
}

// --- The host's filter ------------------------------------------------------------------------------

void SSOInterfaceController::filterIdentity(const Identity& identity, const SSOProfilePtr& profile,
                                            SSOAccountFilterCallback callback) {
  const auto self = shared_from_this();
  // Wrapping the callback in once means a host that answers twice, or answers after the default
  // path already has, is heard only the first time.
  auto verdict = sso_interface::once<Identity, std::int64_t, std::optional<std::string>, std::optional<std::string>>(
      std::move(callback));
  // Always later: the answer never arrives within the call that asked for it.
  platform::MainQueue::instance()->async([self, identity, profile, verdict] {
    const auto delegate = self->delegate_.lock();
    // No delegate, or one that does not claim to answer, gets the same result as the delegate's
    // default: accept, with no title or message.
    if (!delegate || !delegate->respondsToShouldFilterIdentity()) {
      verdict(identity, kSSOAccountFilterVerdictAccept, std::nullopt, std::nullopt);
      return;
    }
    // A known profile goes to the host directly; otherwise one is fetched first.
    if (profile) {
      delegate->interfaceControllerShouldFilterIdentity(*self, identity, profile, verdict);
      return;
    }
    // The fetch's error is dropped; the host is asked with whatever identity and profile the fetch
    // passes back.
    self->service_->profileSource()->fetchProfileForIdentity(
        identity, true, [self, verdict](std::shared_ptr<SSOIdentityPrivate> fetched, SSOProfilePtr fetchedProfile, Error) {
          // The delegate is looked up again because it is held weakly and may be gone by the time
          // the fetch returns.
          const auto host = self->delegate_.lock();
          if (!host || !host->respondsToShouldFilterIdentity()) {
            verdict(fetched, kSSOAccountFilterVerdictAccept, std::nullopt, std::nullopt);
            return;
          }
          host->interfaceControllerShouldFilterIdentity(*self, fetched, fetchedProfile, verdict);
        });
  });
}
