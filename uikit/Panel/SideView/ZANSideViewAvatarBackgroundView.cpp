// The carousel's background picture.
#include "uikit/Panel/SideView/ZANSideViewAvatarBackgroundView.h"

#include "uikit/Panel/SideView/internal/ZANSideViewLayerContents.h"

// Aspect fill is set both on the view's content mode and on the layer's gravity, since the picture
// is drawn as layer contents.
ZANSideViewAvatarBackgroundView::ZANSideViewAvatarBackgroundView(platform::ui::Rect frame) : platform::ui::View(frame) {
  setContentMode(platform::ui::ContentMode::ScaleAspectFill);
  layer()->setContentsGravity(platform::ui::ContentsGravity::ResizeAspectFill);
}

void ZANSideViewAvatarBackgroundView::setImage(std::optional<platform::ui::UiImage> image, bool animated) {
  // Two present pictures also count as equal when their bitmaps match in pixel size and pixel
  // data, so a fresh copy of the shown picture causes no fade.
  const bool equal = zan_side_view::isSameImage(image, image_) ||
                     (image && image_ && image->bitmap()->pixelSize() == image_->bitmap()->pixelSize() &&
                      image->bitmap()->pixels() == image_->bitmap()->pixels());
  if (equal) return;
  image_ = std::move(image);
  zan_side_view::updateLayerContentsWithImage(*layer(), image_, animated);
}
