/*
 * A HUD message that carries an optional avatar and an account. toastWithAvatar fills both fields.
 * viewClass hands the HUD a builder for SSOSignInToastView. copy() moves both fields onto the base
 * message's copy, so a queued copy still shows the same account.
 */
#include "SSOAuth/Interface/SSOSignInToast.h"

#include "SSOAuth/Interface/SSOSignInToastView.h"
#include "uikit/Core/KRVColorGroup.h"

SSOSignInToast::SSOSignInToast() { setBackgroundColor(KRVColorGroup::zantorBlueColors()->regularColor()); }

std::shared_ptr<SSOSignInToast> SSOSignInToast::toastWithAvatar(std::optional<platform::ui::UiImage> avatar,
                                                                std::shared_ptr<SSOIdentityPrivate> identity) {
  auto toast = std::make_shared<SSOSignInToast>();
  toast->avatar_ = std::move(avatar);
  toast->identity_ = std::move(identity);
  return toast;
}

std::optional<std::string> SSOSignInToast::voiceNotificationText() const {
  // Without an identity there is no announcement. With one, the result is whatever userEmail()
  // returns.
  return identity_ ? identity_->userEmail() : std::nullopt;
}

ZANHUDMessageViewClass SSOSignInToast::viewClass() const {
  return [](const std::shared_ptr<ZANHUDMessage>& message, ZANHUDDismissHandler handler) -> std::shared_ptr<ZANHUDMessageView> {
    return SSOSignInToastView::make(message, std::move(handler));
  };
}

std::shared_ptr<ZANHUDMessage> SSOSignInToast::copy() const {
  auto copied = ZANHUDMessage::copy();
  // The fields are filled only when the base copy is a toast. makeEmpty here builds one. Otherwise
  // the base copy is returned unchanged.
  if (auto toast = std::dynamic_pointer_cast<SSOSignInToast>(copied)) {
    toast->avatar_ = avatar_;
    toast->identity_ = identity_;
  }
  return copied;
}
