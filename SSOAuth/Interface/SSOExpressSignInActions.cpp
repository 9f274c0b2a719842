// The express sign-in panel's buttons and its answers to the embedded account selector.
#include "SSOAuth/Interface/SSOExpressSignInViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/SSOError.h"
#include "platform/dispatch/main_queue.h"
#include "uikit/Dialogs/ZANAlertView.h"

std::shared_ptr<SSOInterfaceFlows> SSOExpressSignInViewController::makeFlows() {
  // With the factory cleared this returns null, and each caller then does nothing. The factory
  // receives the service and the host's interface delegate.
  return flowsFactory_ ? flowsFactory_(service_, interfaceDelegate_) : nullptr;
}

// Cases are checked in this order. Multiple selection reports the selector's current selection,
// possibly empty, with no error. Single selection with an offered account reports it without
// starting a flow. Only when no account is offered does the full sign-in start.
void SSOExpressSignInViewController::didTapContinueButton() {
  auto delegate = signInDelegate();
  if (multipleSelection_) {
    if (delegate) delegate->expressSignInViewControllerDidSignInIdentities(*this, accountSelector_->selectedIdentities(),
                                                                          std::nullopt);
    return;
  }
  if (auto identity = contentObject_->identity()) {
    if (delegate) delegate->expressSignInViewControllerDidSignInIdentity(*this, identity, std::nullopt);
    return;
  }
  auto flows = makeFlows();
  if (!flows) return;
  std::weak_ptr<SSOExpressSignInViewController> weak = self();
  // The callback holds the panel weakly, so a flow still running does not keep the panel alive.
  flows->startSignInWithOptions(0, [weak](Identity identity, std::optional<platform::Error> error) {
    auto panel = weak.lock();
    // A cancel ends silently; any other error reaches the delegate together with whatever identity
    // came back.
    if (!panel || (error && SSOError::isCanceledError(*error))) return;
    if (auto delegate = panel->signInDelegate())
      delegate->expressSignInViewControllerDidSignInIdentity(*panel, std::move(identity), std::move(error));
  });
}

void SSOExpressSignInViewController::didTapExpandButton() {
  auto flows = makeFlows();
  if (!flows) return;
  std::weak_ptr<SSOExpressSignInViewController> weak = self();
  // Only a chosen account is reported; errors, cancels included, are not.
  flows->startSignInWithOptions(SSOSignInOptionsDisableAccountManagement,
                                [weak](Identity identity, std::optional<platform::Error> error) {
                                  auto panel = weak.lock();
                                  if (!panel || error || !identity) return;
                                  if (auto delegate = panel->signInDelegate())
                                    delegate->expressSignInViewControllerDidSignInIdentity(*panel, std::move(identity),
                                                                                            std::nullopt);
                                });
}

void SSOExpressSignInViewController::didTapSkipButton() {
  // Nothing is sent unless the delegate says it answers the skip message.
  auto delegate = signInDelegate();
  if (delegate && delegate->respondsToExpressSignInViewControllerDidSkipSignIn())
    delegate->expressSignInViewControllerDidSkipSignIn(*this);
}

// --- The embedded selector -------------------------------------------------------------------------

void SSOExpressSignInViewController::accountSelectorAddAccountButtonDidTap(SSOAccountSelectorViewController& selector,
                                                                           platform::ui::IndexPath) {
  auto flows = makeFlows();
  if (!flows) return;
  std::weak_ptr<SSOAccountSelectorViewController> weakSelector =
      std::static_pointer_cast<SSOAccountSelectorViewController>(selector.sharedFromThis());
  flows->startAddAccountShowingCancelButton(true, [weakSelector](Identity identity, std::optional<platform::Error> error) {
    auto selector = weakSelector.lock();
    if (!selector || error || !identity) return;
    // Only a returned account is added and selected. Errors and empty results leave the selection
    // as it was.
    selector->addAndSelectIdentity(identity);
  });
}

void SSOExpressSignInViewController::accountSelectorFilterIdentity(SSOAccountSelectorViewController&, Identity identity,
                                                                   SSOProfilePtr profile, SSOAccountFilterCallback callback) {
  std::weak_ptr<SSOExpressSignInViewController> weak = self();
  // The verdict always arrives asynchronously on the main queue. If the panel is gone by then, the
  // host is null and the account is accepted.
  platform::MainQueue::instance()->async([weak, identity = std::move(identity), profile = std::move(profile),
                                          callback = std::move(callback)]() mutable {
    auto panel = weak.lock();
    auto host = panel ? panel->interfaceDelegate() : nullptr;
    // The host's filter takes an interface controller; the panel has none running, so it hands an
    // idle one over, with the host as its delegate.
    if (host && host->respondsToShouldFilterIdentity()) {
      auto idle = SSOInterfaceController::make(panel->service_);
      idle->setDelegate(host);
      host->interfaceControllerShouldFilterIdentity(*idle, identity, profile, std::move(callback));
      return;
    }
    // Without a host filter every account is accepted, with no further values.
    if (callback) callback(identity, kSSOAccountFilterVerdictAccept, std::nullopt, std::nullopt);
  });
}

void SSOExpressSignInViewController::accountSelectorShowAlertView(SSOAccountSelectorViewController&,
                                                                  const std::shared_ptr<ZANAlertView>& alertView) {
  // A null alert is ignored.
  if (alertView) alertView->show();
}
