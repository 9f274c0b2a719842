// Helpers of the side view's tests: pictures in plain colours and profiles made of them.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/color.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Panel/SideView/ZANSideViewProfile.h"

namespace side_view_test {

// A picture of `size` points at scale 2 filled with `color`, with a lighter disc in its middle so
// that aspect fill and masks show in pictures.
inline platform::ui::UiImage picture(platform::ui::Size size, platform::ui::Color color) {
  auto context = platform::ui::GraphicsContext::makeBitmap(size, 2, true).value();
  context->setFillColor(color);
  context->fillRect({0, 0, size.width, size.height});
  context->setFillColor(platform::ui::Color::white(1, 0.35));
  const double side = std::min(size.width, size.height) / 2;
  context->fillPath(platform::ui::Path::ellipse({(size.width - side) / 2, (size.height - side) / 2, side, side}));
  return platform::ui::UiImage(std::make_shared<const platform::Image>(context->makeImage().value()));
}

// A header backdrop of `size` points at scale 2: `color`, darkening from the top left to the bottom
// right as a photo behind a name might, without the marker disc of picture(), for pictures of whole
// screens that show what a host would.
inline platform::ui::UiImage backdrop(platform::ui::Size size, platform::ui::Color color) {
  auto context = platform::ui::GraphicsContext::makeBitmap(size, 2, true).value();
  const auto darker = platform::ui::Color::rgba(color.red * 0.55, color.green * 0.55, color.blue * 0.55);
  context->drawLinearGradient({{0, color}, {1, darker}}, {0, 0}, {size.width, size.height});
  return platform::ui::UiImage(std::make_shared<const platform::Image>(context->makeImage().value()));
}

// Profile `number`: its avatar and its background picture in one of five colours (the background
// with picture()'s marker disc, or a plain backdrop()).
inline std::shared_ptr<ZANSideViewProfile> profile(int number, std::optional<std::int64_t> count = std::nullopt,
                                                   bool markedBackground = true) {
  static const platform::ui::Color colors[] = {
      platform::ui::Color::rgba(0.86, 0.27, 0.22), platform::ui::Color::rgba(0.26, 0.52, 0.96),
      platform::ui::Color::rgba(0.06, 0.62, 0.35), platform::ui::Color::rgba(0.96, 0.71, 0.0),
      platform::ui::Color::rgba(0.55, 0.27, 0.68)};
  const auto& color = colors[number % 5];
  const std::string n = std::to_string(number);
  auto background = markedBackground ? picture({320, 200}, color) : backdrop({320, 200}, color);
  auto result = ZANSideViewProfile::sideViewProfileWithID("id" + n, "Person " + n, "person" + n + "@example.com",
                                                          picture({64, 64}, color), std::move(background));
  result->setSideViewProfileNotificationCount(count);
  return result;
}

}  // namespace side_view_test
