// Account removal from the selector: the confirmation, the shield while the owner removes the
// account, and the owner's answer or the user's cancel.
#include <algorithm>
#include <atomic>

#include "SSOAuth/Interface/SSOAccessibilityIdentifiers.h"
#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "platform/dispatch/main_queue.h"
#include "uikit/Dialogs/ZANAlertView.h"

// A tap on a row's remove control only opens the removal confirmation. A row without an identity
// is ignored.
void SSOAccountSelectorViewController::accountSelectorIdentityContentViewDidTapRemove(
    SSOAccountSelectorIdentityContentViewObject& object) {
  if (object.identity()) confirmRemoveIdentity(object.identity());
}

// Keeps selectedIdentities_ free of duplicates. Switching on an identity that is already selected,
// or off one that is not, changes nothing. std::find compares the shared pointers, so the test is
// whether both refer to the same identity object.
void SSOAccountSelectorViewController::accountSelectorIdentityContentViewDidToggle(
    SSOAccountSelectorIdentityContentViewObject& object, bool on) {
  const auto& identity = object.identity();
  if (!identity) return;
  const auto found = std::find(selectedIdentities_.begin(), selectedIdentities_.end(), identity);
  if (on && found == selectedIdentities_.end()) selectedIdentities_.push_back(identity);
  if (!on && found != selectedIdentities_.end()) selectedIdentities_.erase(found);
}

// Confirming the alert calls removeIdentityDidConfirm on this selector, which reads the identity
// back from the user object set below. The title is the account's e-mail. The subtitle is
// formatted with the short app name, or with an empty string when there is none. The owner shows
// the alert, so with no owner alive nothing appears.
void SSOAccountSelectorViewController::confirmRemoveIdentity(const Identity& identity) {
  auto alert = ZANAlertView::confirmationDialogWithSelector(
      ZANModalSelector(&SSOAccountSelectorViewController::removeIdentityDidConfirm),
      SSOLocalizedString(SSOStringIDRemoveAccount));
  alert->setTarget(std::static_pointer_cast<ZANModalTarget>(self()));
  alert->setTitle(identity->userEmail());
  alert->setSubtitle(SSOLocalizedFormat(SSOStringIDRemoveAccountConfirmationMessageV3, shortAppName_.value_or("")));
  alert->setUserObject(identity);
  alert->setAccessibilityIdentifier(std::string(kSSOAccessibilityIdentifierRemoveAccountConfirmationAlert));
  if (auto delegate = delegate_.lock()) delegate->accountSelectorShowAlertView(*this, alert);
}

void SSOAccountSelectorViewController::removeIdentityDidConfirm(ZANModalView& alertView) {
  // The user object is the identity the confirmation was made for (confirmRemoveIdentity).
  auto identity = std::static_pointer_cast<SSOIdentityPrivate>(alertView.userObject());
  if (identity) removeIdentity(identity);
}

void SSOAccountSelectorViewController::removeIdentity(const Identity& identity) {
  // Only one removal runs at a time, so a confirmation that arrives while another account is
  // pending is dropped.
  if (identityPendingRemoval_) return;
  identityPendingRemoval_ = identity;
  // Each removal takes a new generation number. An answer to an earlier removal that was cancelled
  // still carries the old number, so the check in the main-queue block discards it.
  const std::uint64_t generation = ++removalGeneration_;
  showRemoveShield();
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // The owner's answer counts once, on the main queue, and only for this very removal.
  const auto weak = weakSelf();
  auto answered = std::make_shared<std::atomic<bool>>(false);
  delegate->accountSelectorRemoveIdentity(
      *this, identity, [weak, identity, generation, answered](std::optional<platform::Error> error) {
        // The exchange lets only the first call of this callback through, even when calls come
        // from different threads.
        if (answered->exchange(true)) return;
        platform::MainQueue::instance()->async([weak, identity, generation, error = std::move(error)] {
          auto selector = weak.lock();
          // The answer is dropped if the selector is gone, if a newer removal began, or if a
          // cancel cleared identityPendingRemoval_.
          if (!selector || selector->removalGeneration_ != generation || selector->identityPendingRemoval_ != identity)
            return;
          selector->removalDidFinish(identity, error);
        });
      });
}

// Both outcomes hide the shield and clear the pending identity. Only success leaves remove mode,
// reloads the accounts and drops the identity from the selection. After an error the list and the
// mode stay as they were.
void SSOAccountSelectorViewController::removalDidFinish(const Identity& identity,
                                                        const std::optional<platform::Error>& error) {
  hideRemoveShield();
  identityPendingRemoval_.reset();
  if (!error) {
    removing_ = false;
    refreshProfiles();
    selectedIdentities_.erase(std::remove(selectedIdentities_.begin(), selectedIdentities_.end(), identity),
                              selectedIdentities_.end());
  }
  updateHeaderBarState();
  // In multiple selection, accessibility focus is moved to the close button.
  if (supportsMultipleSelection_) postScreenChanged(closeButton_);
}

// The owner is told of the cancel before the pending identity is cleared. Once it is cleared, any
// late answer fails the identity check in removeIdentity and is ignored.
void SSOAccountSelectorViewController::removeIdentityDidCancel() {
  hideRemoveShield();
  if (auto delegate = delegate_.lock()) delegate->accountSelectorDidCancelIdentityRemoval(*this);
  identityPendingRemoval_.reset();
}

void SSOAccountSelectorViewController::showRemoveShield() {
  // A new shield view is made for each removal, and the right bar button stays disabled until
  // hideRemoveShield.
  removeShieldView_ = SSOActivityShieldView::make();
  removeShieldView_->captionLabel()->setText(SSOLocalizedString(SSOStringIDMessageRemovingAccount));
  removeShieldView_->displayAndAnimateInView(view());
  setRightBarButtonItemEnabled(false);
}

// When no shield is shown, this only enables the right bar button again.
void SSOAccountSelectorViewController::hideRemoveShield() {
  if (removeShieldView_) {
    removeShieldView_->activityIndicator()->stopAnimating();
    removeShieldView_->removeFromSuperview();
    removeShieldView_.reset();
  }
  setRightBarButtonItemEnabled(true);
}
