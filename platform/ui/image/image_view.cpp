// Image views over image layers, and the content modes' placement of an image.
#include "platform/ui/image/image_view.h"

#include <algorithm>

namespace platform::ui {

// Traced with 100×50 bounds and a 40×40 image: aspect fit takes min(2.5, 1.25) = 1.25, giving
// 50×50 centred at (25, 0). Aspect fill takes 2.5, giving 100×100 at (0, −25). Other modes keep
// the image's size, centre it, and then pin y and x for the named edge. Center and any unlisted
// mode stay centred.
Rect imageFrame(ContentMode mode, const Rect& b, Size image) {
  double w = image.width, h = image.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // A zero or negative image size falls back to the bounds, which avoids a division by zero.
      if (w <= 0 || h <= 0) return b;
      double sx = b.width() / w, sy = b.height() / h;
      double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return {b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s};
    }
    default: break;
  }
  double x = b.midX() - w / 2, y = b.midY() - h / 2;
  switch (mode) {
    case ContentMode::Top: case ContentMode::TopLeft: case ContentMode::TopRight: y = b.minY(); break;
    case ContentMode::Bottom: case ContentMode::BottomLeft: case ContentMode::BottomRight: y = b.maxY() - h; break;
    default: break;
  }
  switch (mode) {
    case ContentMode::Left: case ContentMode::TopLeft: case ContentMode::BottomLeft: x = b.minX(); break;
    case ContentMode::Right: case ContentMode::TopRight: case ContentMode::BottomRight: x = b.maxX() - w; break;
    default: break;
  }
  return {x, y, w, h};
}

ImageView::ImageView(Rect frame) : View(frame, std::make_shared<ImageLayer>()) {
  // As on the platform: an image shown in a button or a cell leaves the touches to them.
  setUserInteractionEnabled(false);
}

// The frame is set to the image's size before the image is stored. Without an image the frame
// stays at the empty Rect{} given to the other constructor.
ImageView::ImageView(std::optional<UiImage> image) : ImageView(Rect{}) {
  if (image) setFrame({{0, 0}, image->size()});
  setImage(std::move(image));
}

// The highlighted image wins only when the view is highlighted and that image is set; otherwise
// the plain image shows.
const std::optional<UiImage>& ImageView::shownImage() const {
  return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

void ImageView::refresh() { imageLayer().setImage(shownImage()); }

// Each of these setters can change the shown image, so it pushes the image to the layer and
// invalidates the intrinsic size.
void ImageView::setImage(std::optional<UiImage> image) {
  image_ = std::move(image);
  refresh();
  invalidateIntrinsicContentSize();
}

void ImageView::setHighlightedImage(std::optional<UiImage> image) {
  highlightedImage_ = std::move(image);
  refresh();
  invalidateIntrinsicContentSize();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  refresh();
  invalidateIntrinsicContentSize();
}

Size ImageView::intrinsicContentSize() const {
  const auto& image = shownImage();
  if (!image) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
  return image->size();
}

// The proposed size is ignored. Without an image the result is 0×0, whereas intrinsicContentSize
// reports kNoIntrinsicMetric.
Size ImageView::sizeThatFits(Size) const {
  const auto& image = shownImage();
  return image ? image->size() : Size{0, 0};
}

}  // namespace platform::ui
