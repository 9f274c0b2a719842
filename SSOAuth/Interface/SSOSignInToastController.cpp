/*
 * Builds a toast from an account and the profile source's picture, with the placeholder image as
 * the fallback. showToastForIdentity builds that toast and passes it straight to the HUD manager.
 */
#include "SSOAuth/Interface/SSOSignInToastController.h"

#include "uikit/HUD/ZANHUDManager.h"

SSOSignInToastController::SSOSignInToastController(std::shared_ptr<SSOProfileSource> profileSource)
    : profileSource_(std::move(profileSource)) {}

std::shared_ptr<SSOSignInToast> SSOSignInToastController::toastForIdentity(
    const std::shared_ptr<SSOIdentityPrivate>& identity) const {
  SSOImage picture;
  if (profileSource_ && identity) picture = profileSource_->defaultSizeProfileImageForIdentity(identity);
  // This is also reached when the source or the identity is null. If the placeholder is empty too,
  // the avatar stays nullopt and the toast has no picture.
  if (!picture) picture = SSOProfileSource::defaultSizePlaceholderProfileImage();
  std::optional<platform::ui::UiImage> avatar;
  if (picture) avatar = platform::ui::UiImage(std::move(picture));
  return SSOSignInToast::toastWithAvatar(std::move(avatar), identity);
}

void SSOSignInToastController::showToastForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity) const {
  ZANHUDManager::showMessage(toastForIdentity(identity));
}
