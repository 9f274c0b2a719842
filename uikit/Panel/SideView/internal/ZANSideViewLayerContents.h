// Shows a picture as a layer's contents, cross-fading from the old one when asked. Shared by the
// carousel's avatar and background picture views. Main thread only.
#pragma once

#include <optional>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/layer.h"

namespace zan_side_view {

// With `animated`, adds a fade transition of the default duration (no key) first; then sets the
// contents to the picture (none clears them).
inline void updateLayerContentsWithImage(platform::ui::Layer& layer, const std::optional<platform::ui::UiImage>& image,
                                         bool animated) {
  if (animated) {
    platform::ui::TransitionAnimation fade;
    fade.setType(platform::ui::TransitionAnimation::Type::Fade);
    platform::ui::LayerAnimations::of(layer).addAnimation(fade);
  }
  layer.setContents(image ? image->bitmap() : nullptr);
}

// The same picture object (identity of the bitmap), or both none.
inline bool isSameImage(const std::optional<platform::ui::UiImage>& a, const std::optional<platform::ui::UiImage>& b) {
  if (!a || !b) return !a && !b;
  return a->bitmap() == b->bitmap();
}

}  // namespace zan_side_view
