// What a tap on a row of the account selector does: choose or switch an account, flip a multiple
// selection, sign out of this app, add an account or manage the accounts.
#include <algorithm>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"

using platform::ui::IndexPath;

void SSOAccountSelectorViewController::didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) {
  KRVCollectionViewController::didSelectItemAtIndexPath(collectionView, indexPath);
  const auto keep = self();  // the owner's answers may release the selector
  const bool sheet = appearance_ == kSSOAccountSelectorAppearanceBottomSheet;
  // Section 0 holds the accounts and, in the pushed appearance, also the add and manage rows.
  // Their paths are therefore tested before the row is taken as an account.
  if (indexPath.section == 0) {
    if (indexPath == addAccountIndexPath_) {
      addAccountDidTap(indexPath);
      return;
    }
    if (indexPath == manageAccountsIndexPath_) {
      manageAccountDidTap();
      return;
    }
    const auto& model = this->model();
    const auto object = model ? model->itemAtIndexPath(indexPath) : nullptr;
    // Only rows whose model object is an SSOIdentityContentViewObject count as accounts. Other
    // rows in section 0 do nothing.
    if (std::dynamic_pointer_cast<SSOIdentityContentViewObject>(object)) accountDidSelect(identityForIndexPath(indexPath), indexPath);
    return;
  }
  // When sign-in is not required, the last section holds the sign-out row. The add and manage
  // paths are excluded in case they fall in that section.
  if (!requiresSignIn_ && indexPath.section == collectionView.numberOfSections() - 1 &&
      indexPath != addAccountIndexPath_ && indexPath != manageAccountsIndexPath_) {
    singleAppSignOutButtonDidTap();
    return;
  }
  // Only the bottom sheet puts the add and manage rows in a section other than 0.
  if (!sheet) return;
  if (indexPath == addAccountIndexPath_) {
    addAccountDidTap(indexPath);
  } else if (isManageRowShown() && indexPath == manageAccountsIndexPath_) {
    manageAccountDidTap();
  }
}

// In remove mode with VoiceOver running, selecting a row opens the removal confirmation instead of
// choosing the account.
void SSOAccountSelectorViewController::accountDidSelect(const Identity& identity, IndexPath) {
  if (removing_ && SSOIsVoiceOverRunning()) {
    if (identity) confirmRemoveIdentity(identity);
    return;
  }
  // The account that is being removed cannot be chosen.
  if (identity && identity == identityPendingRemoval_) return;
  if (removing_ || !identity || !identity->canSelect()) return;
  // In multiple selection a tap flips the account's membership in the selection and rebuilds the
  // rows. Nothing is sent to the owner until close.
  if (supportsMultipleSelection_) {
    const auto found = std::find(selectedIdentities_.begin(), selectedIdentities_.end(), identity);
    if (found != selectedIdentities_.end()) {
      selectedIdentities_.erase(found);
    } else {
      selectedIdentities_.push_back(identity);
    }
    updateModel();
    return;
  }
  // In single selection, tapping another account asks the owner to switch. Tapping the chosen
  // account closes the selector, unless a switch is still running.
  const bool chosen = signedInIdentity_ && identity->isEqual(signedInIdentity_);
  if (!chosen) {
    switchToIdentity(signedInIdentity_, identity, true);
  } else if (!signingIn_) {
    close();
  }
}

// signedInIdentity_ takes `to` before the owner answers, and is restored to `from` if the owner
// reports no switch. A null `to` leaves it unchanged. Only the first answer counts, and answers
// that arrive after the selector is gone are ignored.
void SSOAccountSelectorViewController::switchToIdentity(Identity from, Identity to, bool markSigningIn) {
  if (markSigningIn) signingIn_ = true;
  if (to) signedInIdentity_ = to;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  const auto weak = weakSelf();
  auto answered = std::make_shared<bool>(false);
  delegate->accountSelectorDidSwitchFromIdentity(*this, from, to, [weak, from, answered](bool switched) {
    auto selector = weak.lock();
    if (!selector || *answered) return;
    *answered = true;
    if (!switched) selector->signedInIdentity_ = from;
    selector->signingIn_ = false;
  });
}

// Signing out of this app is a switch to no account, without marking signingIn_. With no chosen
// account the selector just closes.
void SSOAccountSelectorViewController::singleAppSignOutButtonDidTap() {
  if (signedInIdentity_) {
    switchToIdentity(signedInIdentity_, nullptr, false);
  } else {
    close();
  }
}

// In the bottom sheet the owner hears of the tap only after the sheet is dismissed. The weak
// capture means a selector freed in the meantime sends nothing.
void SSOAccountSelectorViewController::addAccountDidTap(IndexPath indexPath) {
  const auto weak = weakSelf();
  const auto send = [weak, indexPath] {
    auto selector = weak.lock();
    if (!selector) return;
    if (auto delegate = selector->delegate_.lock()) delegate->accountSelectorAddAccountButtonDidTap(*selector, indexPath);
  };
  if (appearance_ == kSSOAccountSelectorAppearanceBottomSheet) {
    dismissThen(send);
  } else {
    send();
  }
}

void SSOAccountSelectorViewController::manageAccountDidTap() {
  const auto weak = weakSelf();
  const auto send = [weak] {
    auto selector = weak.lock();
    if (!selector) return;
    if (auto delegate = selector->delegate_.lock()) delegate->accountSelectorManageAccountButtonDidTap(*selector);
  };
  if (appearance_ == kSSOAccountSelectorAppearanceBottomSheet) {
    dismissThen(send);
  } else {
    send();
  }
}

void SSOAccountSelectorViewController::dismissThen(std::function<void()> then) {
  // The owner hears of the tap once the sheet is gone: the sheet's leaving is not a cancel.
  externallyTriggeredDismissal_ = true;
  // The selector is the content of the sheet that is presented: dismiss from the top of its parents.
  std::shared_ptr<platform::ui::ViewController> top = self();
  while (auto parent = top->parentViewController()) top = parent;
  // The continuation is shared, so the same function serves both as the dismissal's completion and
  // as the direct call. It runs at once when the top controller is not presented or the dismissal
  // returns false.
  auto shared = std::make_shared<std::function<void()>>(std::move(then));
  if (!top->presentingViewController() || !top->dismissViewController(true, [shared] { (*shared)(); })) (*shared)();
}
