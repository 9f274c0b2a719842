// The sign-in library's images: files of the resource bundle, tinted and centred.
#include <memory>

#include "SSOAuth/SSOResources.h"
#include "platform/base/assert.h"
#include "platform/base/bundle.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/window/screen.h"

using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::Screen;
using platform::ui::UiImage;

namespace {

// Opacity of the black tint applied to the "check" and "drop_down" images.
constexpr double kLighterAlpha = 0.54;
// Side, in points, of the square that iconInSquareFromIcon draws into.
constexpr double kIconSquareSide = 40;

// A failed bitmap snapshot yields nothing instead of an empty image.
std::optional<UiImage> imageOfContext(const GraphicsContext& context) {
  auto bitmap = context.makeImage();
  if (!bitmap.ok()) return std::nullopt;
  return UiImage(std::make_shared<const platform::Image>(std::move(bitmap).value()));
}

}  // namespace

// The folder comes from fullBundleName_ under the main bundle's path, not from bundle_. A name
// that no longer opens as a bundle gives nothing rather than falling back to the main bundle.
std::optional<UiImage> SSOResources::imageWithResourceName(const std::string& name) const {
  auto main = platform::Bundle::mainBundle();
  if (!main) return std::nullopt;
  std::string file = name;
  // The test is on "png" without the dot: "close" becomes "close.png", and "close.png" stays
  // unchanged.
  if (!file.ends_with("png")) file += ".png";
  std::shared_ptr<platform::Bundle> folder = main;
  if (fullBundleName_) {
    folder = platform::Bundle::bundleAtPath(main->bundlePath() / *fullBundleName_);
    if (!folder) return std::nullopt;
  }
  return UiImage::named(file, *folder);
}

std::optional<UiImage> SSOResources::lighterImageWithResourceName(const std::string& name) const {
  auto image = imageWithResourceName(name);
  if (!image) return std::nullopt;
  return tintImage(*image, Color::black().withAlpha(kLighterAlpha));
}

std::optional<UiImage> SSOResources::tintImage(const UiImage& image, const std::optional<Color>& color) {
  if (!color) return image;
  // Drawn at the main screen's scale, so the tinted copy keeps its sharpness on high-density
  // screens.
  auto tinted = image.tinted(*color, Screen::main().scale());
  if (!tinted.ok()) return std::nullopt;
  return std::move(tinted).value();
}

std::optional<UiImage> SSOResources::iconInSquareFromIcon(const UiImage& icon) {
  platform::ui::Size size = icon.size();
  PLATFORM_ASSERT(size.width == size.height, "Must be a square icon");
  PLATFORM_ASSERT(size.width <= kIconSquareSide, "The icon should be smaller than the container");
  auto context = GraphicsContext::makeBitmap({kIconSquareSide, kIconSquareSide}, Screen::main().scale(), false);
  if (!context.ok()) return std::nullopt;
  // Centres the icon: a 24-point icon gets an inset of (40 - 24) / 2 = 8, so it covers 8 to 32 on
  // both axes.
  double inset = (kIconSquareSide - size.width) / 2;
  context.value()->drawImage(icon, {inset, inset, size.width, size.height});
  return imageOfContext(*context.value());
}
