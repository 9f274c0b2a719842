// The sign-in toast: a HUD message that tells the user which account the app now uses, with the
// account's round picture, full name and e-mail on the brand-blue background. The HUD queue shows,
// times and dismisses it as any message; the screen reader announces the account's e-mail.
//
// A toast is a value: the HUD manager copies it when it is queued, and the copy carries the avatar
// and the identity. Build it on one thread at a time; its view runs on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "SSOAuth/SSOIdentity.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/HUD/ZANHUDMessage.h"

class SSOSignInToast : public ZANHUDMessage {
 public:
  // The brand-blue group's regular tone as background; everything else the base message's defaults.
  SSOSignInToast();

  static std::shared_ptr<SSOSignInToast> toastWithAvatar(std::optional<platform::ui::UiImage> avatar,
                                                         std::shared_ptr<SSOIdentityPrivate> identity);

  const std::optional<platform::ui::UiImage>& avatar() const { return avatar_; }
  const std::shared_ptr<SSOIdentityPrivate>& identity() const { return identity_; }

  // The identity's e-mail (nothing without an identity or an e-mail).
  std::optional<std::string> voiceNotificationText() const override;
  // SSOSignInToastView.
  ZANHUDMessageViewClass viewClass() const override;
  // The base message's copy with the avatar and the identity.
  std::shared_ptr<ZANHUDMessage> copy() const override;

 protected:
  std::shared_ptr<ZANHUDMessage> makeEmpty() const override { return std::make_shared<SSOSignInToast>(); }

 private:
  std::optional<platform::ui::UiImage> avatar_;
  std::shared_ptr<SSOIdentityPrivate> identity_;
};
