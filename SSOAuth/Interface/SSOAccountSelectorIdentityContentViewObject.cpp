/*
 * Builds the account selector's row objects with a round profile picture and a weakly held account
 * delegate, and names the account-row view as the view that shows them. A change of remove mode is
 * pushed straight to the view that currently shows the row, which makes the view refresh its
 * accessories, text colour and layout; before any view shows the row, the change is only stored.
 */
#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentViewObject.h"

#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentView.h"

std::shared_ptr<SSOAccountSelectorIdentityContentViewObject> SSOAccountSelectorIdentityContentViewObject::objectWithIdentity(
    std::shared_ptr<SSOIdentityPrivate> identity, std::shared_ptr<SSOProfileSource> profileSource,
    std::weak_ptr<Delegate> accountDelegate) {
  auto object = SSOIdentityContentViewObject::objectWithIdentity<SSOAccountSelectorIdentityContentViewObject>(
      std::move(identity), std::move(profileSource));
  object->setAccountDelegate(std::move(accountDelegate));
  object->setProfileImageCircular(true);
  return object;
}

const ZANContentViewClass& SSOAccountSelectorIdentityContentViewObject::contentViewClass() const {
  return SSOAccountSelectorIdentityContentView::viewClass();
}

void SSOAccountSelectorIdentityContentViewObject::setEditing(bool editing) {
  // A repeated value changes nothing and causes no redraw.
  if (editing == editing_) return;
  editing_ = editing;
  // The view holds this object strongly while it is its content view.
  if (auto view = contentView()) {
    // The view is given the row it keeps, so it redraws with its own reference instead of taking a
    // new one from this object.
    view->updateViewWithObject(view->accountSelectorIdentityObject());
    view->setNeedsLayout();
  }
}
