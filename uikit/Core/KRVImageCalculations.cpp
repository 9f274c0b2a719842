// Average colour and shape tint of images.
#include "uikit/Core/KRVImageCalculations.h"

#include <algorithm>
#include <cmath>

using platform::ui::Color;
using platform::ui::UiImage;

std::optional<Color> KRVAverageColorOfOpaqueImage(const UiImage& image, const platform::ui::Rect& region) {
  const auto& bitmap = *image.bitmap();
  const auto size = bitmap.pixelSize();
  // The whole pixels the region touches, inside the bitmap.
  const double left = std::max(0.0, std::floor(region.minX()));
  const double top = std::max(0.0, std::floor(region.minY()));
  const double right = std::min(static_cast<double>(size.width), std::ceil(region.maxX()));
  const double bottom = std::min(static_cast<double>(size.height), std::ceil(region.maxY()));
  // Region (0.5, 0.5, 2, 2) widens to pixels 0 to 3, a 3 by 3 cut. A region wholly outside the
  // bitmap makes right fall to or below left, and a NaN edge fails both comparisons; either way
  // the answer is nothing.
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  const int x0 = static_cast<int>(left);
  const int y0 = static_cast<int>(top);
  const int width = static_cast<int>(right - left);
  const int height = static_cast<int>(bottom - top);

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  const auto& source = bitmap.pixels();
  for (int y = 0; y < height; ++y) {
    // Rows are read as packed RGBA, four bytes a pixel with a stride of the bitmap's width; row y
    // of the cut starts at pixel (y0 + y) * width + x0.
    const auto* row = &source[(static_cast<std::size_t>(y0 + y) * size.width + x0) * 4];
    std::copy_n(row, static_cast<std::size_t>(width) * 4, &pixels[static_cast<std::size_t>(y) * width * 4]);
  }
  // The copied bytes are handed over as premultiplied, which is what lets the channels be divided
  // by alpha below.
  auto cut = platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
  if (!cut.ok()) return std::nullopt;
  // One pixel, area-averaged: the premultiplied mean of the region.
  auto one = cut.value().drawnScaled(platform::PixelSize{1, 1}, 1);
  if (!one.ok()) return std::nullopt;
  const auto rgba = one.value().pixelAt(0, 0);
  const double alpha = rgba[3] / 255.0;
  // Un-premultiplies: a mean pixel of (64, 0, 0, 128) gives alpha 0.502 and red 64 / 128 = 0.5.
  // The min keeps rounding from pushing a channel above 1, and a fully transparent region reads as
  // black with alpha 0.
  auto channel = [alpha](std::uint8_t byte) { return alpha > 0 ? std::min(1.0, byte / (alpha * 255)) : 0.0; };
  return Color{channel(rgba[0]), channel(rgba[1]), channel(rgba[2]), alpha};
}

std::optional<UiImage> blendImageWithColor(const UiImage& image, const Color& color) {
  auto filled = image.filledWith(color, platform::ui::BlendMode::Normal);
  if (!filled.ok()) return std::nullopt;
  // Only an image with nonzero cap insets is made resizable again, with its own insets and mode,
  // so stretchable images keep stretching the same way after tinting.
  if (image.capInsets() != platform::ui::EdgeInsets{}) return filled.value().resizable(image.capInsets(), image.resizingMode());
  return filled.value();
}
