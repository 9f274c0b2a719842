// Image views: a view that shows an image (or its highlighted image while highlighted), placed in
// its bounds as its content mode says, template images drawn in the view's tint colour.
//
// Main thread only, as every view. The image lives in the view's ImageLayer, which pictures draw.
// An image view takes no touches unless told to (user interaction is off by default).
#pragma once

#include <optional>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/layer.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

// A layer that shows a UiImage; the view it backs gives the content mode and the tint colour.
class ImageLayer : public Layer {
 public:
  const std::optional<UiImage>& image() const { return image_; }
  void setImage(std::optional<UiImage> image) { image_ = std::move(image); }

 private:
  std::optional<UiImage> image_;
};

// Where an image of `imageSize` points lies in `bounds` for a content mode (Redraw scales to fill).
Rect imageFrame(ContentMode mode, const Rect& bounds, Size imageSize);

class ImageView : public View {
 public:
  explicit ImageView(Rect frame = {});
  // A view of the image's size at the origin.
  explicit ImageView(std::optional<UiImage> image);

  const std::optional<UiImage>& image() const { return image_; }
  void setImage(std::optional<UiImage> image);
  // Shown instead of the image while highlighted, when set.
  const std::optional<UiImage>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::optional<UiImage> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  // The image's size, or none without an image.
  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;

 private:
  ImageLayer& imageLayer() const { return layerAs<ImageLayer>(); }
  const std::optional<UiImage>& shownImage() const;
  void refresh();

  std::optional<UiImage> image_;
  std::optional<UiImage> highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace platform::ui
