// The circular avatar of a profile: its picture clipped to the oval of its bounds, under a thin dark
// rim. A control, so that a tap on it can pick the profile; with no picture it is a black disc.
// Used by the account carousel and the profile cells.
//
// Main thread only. Holds its profile strongly.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/control/control.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/shape_layer.h"
#include "uikit/Panel/SideView/ZANSideViewProfile.h"

class ZANSideViewAvatarView : public platform::ui::Control {
 public:
  // Shows the profile's picture at once, without a fade, when there is a profile.
  explicit ZANSideViewAvatarView(platform::ui::Rect frame = {},
                                 std::shared_ptr<ZANSideViewProfileProtocol> profile = nullptr);

  const std::shared_ptr<ZANSideViewProfileProtocol>& profile() const { return profile_; }
  const std::optional<platform::ui::UiImage>& avatarImage() const { return avatarImage_; }
  // Fades to the new picture; nothing when it is the very picture already shown.
  void setAvatarImage(std::optional<platform::ui::UiImage> image) { setAvatarImage(std::move(image), true); }
  void setAvatarImage(std::optional<platform::ui::UiImage> image, bool animated);

  void layoutSubviews() override;

 private:
  std::shared_ptr<ZANSideViewProfileProtocol> profile_;
  std::optional<platform::ui::UiImage> avatarImage_;
  platform::ui::Size lastSize_{-1, -1};
  std::shared_ptr<platform::ui::ShapeLayer> maskLayer_;
  std::shared_ptr<platform::ui::ShapeLayer> strokeLayer_;
};
