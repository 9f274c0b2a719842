// A view's picture into its layer's contents.
#include "uikit/Dialogs/Popover/ZANPopoverLayerDrawing.h"

#include "platform/ui/window/screen.h"

// The layer's contents are cleared whenever there is no draw function, the view has no area, or
// the bitmap or its image cannot be made, so no old picture is left showing.
void zan_drawIntoLayerContents(platform::ui::View& view,
                               const std::function<void(platform::ui::GraphicsContext&)>& draw) {
  auto& layer = *view.layer();
  const auto size = view.bounds().size;
  if (!draw || size.width <= 0 || size.height <= 0) {
    layer.setContents(nullptr);
    return;
  }
  // The bitmap is made at the main screen's scale, and the layer's contents scale is set to the
  // same value, so the picture covers the bounds one point to one point.
  const double scale = platform::ui::Screen::main().scale();
  auto context = platform::ui::GraphicsContext::makeBitmap(size, scale, false);
  if (!context.ok()) {
    layer.setContents(nullptr);
    return;
  }
  draw(*context.value());
  auto image = context.value()->makeImage();
  if (!image.ok()) {
    layer.setContents(nullptr);
    return;
  }
  layer.setContentsGravity(platform::ui::ContentsGravity::Resize);
  layer.setContentsScale(scale);
  layer.setContents(std::make_shared<const platform::Image>(std::move(image).value()));
}
