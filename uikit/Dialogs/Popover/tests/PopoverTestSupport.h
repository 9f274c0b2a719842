// What the popover tests share: frame pieces of known sizes drawn by the test (8-point corners and
// edges, arrows 16 thick and 16 long, each kind in its own colour), and reading a pixel of a
// picture by its point.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/base/image.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Dialogs/Popover/ZANPopoverFrameImages.h"

namespace popover_test {

inline const platform::ui::Color kCornerColor = platform::ui::Color::rgba(0, 0.6, 0);
inline const platform::ui::Color kEdgeColor = platform::ui::Color::rgba(0, 0, 1);
inline const platform::ui::Color kArrowColor = platform::ui::Color::rgba(1, 0, 0);

inline platform::ui::UiImage filled(platform::ui::Size size, const platform::ui::Color& color) {
  auto context = platform::ui::GraphicsContext::makeBitmap(size, 1, false).value();
  context->setFillColor(color);
  context->fillRect({0, 0, size.width, size.height});
  return platform::ui::UiImage(std::make_shared<const platform::Image>(context->makeImage().value()));
}

// Corners 8 x 8; edges 8 thick and 4 long; arrows 16 thick and 16 long (room 8 on each side).
inline ZANPopoverFrameImages fixtureImages(bool withArrows = true) {
  ZANPopoverFrameImages images;
  for (ZANPopoverEdge edge = 0; edge < 8; ++edge) {
    const bool corner = edge % 2 == 0;
    const bool horizontal = edge == ZANPopoverEdgeTop || edge == ZANPopoverEdgeBottom;
    const platform::ui::Size size = corner ? platform::ui::Size{8, 8} : horizontal ? platform::ui::Size{4, 8}
                                                                                    : platform::ui::Size{8, 4};
    images.edges[edge] = filled(size, corner ? kCornerColor : kEdgeColor);
    if (corner) {
      images.arrows[edge] = images.edges[edge];
    } else if (withArrows) {
      images.arrows[edge] = filled({16, 16}, kArrowColor);
    }
  }
  return images;
}

struct Rgba {
  int r, g, b, a;
};

// The premultiplied pixel under the point (x, y) of the picture.
inline Rgba pixelAt(const platform::Image& picture, double x, double y) {
  const double scale = picture.scale();
  const auto size = picture.pixelSize();
  const auto px = static_cast<std::size_t>(std::floor(x * scale));
  const auto py = static_cast<std::size_t>(std::floor(y * scale));
  if (px >= static_cast<std::size_t>(size.width) || py >= static_cast<std::size_t>(size.height)) return {0, 0, 0, 0};
  const auto at = (py * static_cast<std::size_t>(size.width) + px) * 4;
  const auto& p = picture.pixels();
  return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

inline bool isArrowRed(const Rgba& c) { return c.r > 200 && c.g < 60 && c.b < 60; }

}  // namespace popover_test
