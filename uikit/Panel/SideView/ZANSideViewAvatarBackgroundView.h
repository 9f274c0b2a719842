// The picture behind the selected profile in the account carousel, filling the view at its own
// aspect ratio (aspect fill).
//
// Main thread only.
#pragma once

#include <optional>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/view/view.h"

class ZANSideViewAvatarBackgroundView : public platform::ui::View {
 public:
  explicit ZANSideViewAvatarBackgroundView(platform::ui::Rect frame = {});

  const std::optional<platform::ui::UiImage>& image() const { return image_; }
  // Without a fade.
  void setImage(std::optional<platform::ui::UiImage> image) { setImage(std::move(image), false); }
  // Nothing when the new picture equals the shown one (the same bitmap or the same pixels).
  void setImage(std::optional<platform::ui::UiImage> image, bool animated);

 private:
  std::optional<platform::ui::UiImage> image_;
};
