// What the screen shows: pictures of windows drawn one over the other, lowest first (premultiplied
// "over"), as the screen stacks them.
#pragma once

#include <vector>

#include "platform/ui/picture/picture.h"
#include "platform/ui/window/window.h"

namespace dialogs_test {

inline platform::Image pictureOfScreen(const std::vector<const platform::ui::Window*>& windowsLowestFirst) {
  auto base = platform::ui::pictureOfView(*windowsLowestFirst.front()).value();
  std::vector<std::uint8_t> pixels = base.pixels();
  for (std::size_t w = 1; w < windowsLowestFirst.size(); ++w) {
    const auto layer = platform::ui::pictureOfView(*windowsLowestFirst[w]).value();
    if (layer.pixelSize() != base.pixelSize()) continue;
    const auto& src = layer.pixels();
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
      const int keep = 255 - src[i + 3];
      for (std::size_t c = 0; c < 4; ++c)
        pixels[i + c] = static_cast<std::uint8_t>(src[i + c] + (pixels[i + c] * keep + 127) / 255);
    }
  }
  return platform::Image::fromPremultipliedRGBA(base.pixelSize(), std::move(pixels), base.scale()).value();
}

}  // namespace dialogs_test
