/*
 * Ties the row object to the identity row view and builds its picture: the cached default-size
 * image, else the placeholder, dimmed when the identity cannot be selected.
 */
#include "SSOAuth/Interface/SSOIdentityContentViewObject.h"

#include "SSOAuth/Interface/SSOIdentityContentView.h"

const ZANContentViewClass& SSOIdentityContentViewObject::contentViewClass() const {
  return SSOIdentityContentView::viewClass();
}

std::optional<platform::ui::UiImage> SSOIdentityContentViewObject::profileImage() const {
  SSOImage picture;
  if (profileSource_ && identity_) picture = profileSource_->defaultSizeProfileImageForIdentity(identity_);
  if (!picture) picture = SSOProfileSource::defaultSizePlaceholderProfileImage();
  // Dimming goes through the profile source, so without one an unselectable identity keeps its
  // undimmed picture.
  if (picture && identity_ && !identity_->canSelect() && profileSource_)
    picture = profileSource_->disabledProfileImageForImage(picture);
  if (!picture) return std::nullopt;
  return platform::ui::UiImage(std::move(picture));
}
