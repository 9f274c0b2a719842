// Images with alpha or blended with a colour, colour luminance and mixing, accessible text colour.
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::BlendMode;
using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::UiImage;

namespace {

// Wraps a finished bitmap as a shared, immutable image.
UiImage imageOf(platform::Image bitmap) { return UiImage(std::make_shared<const platform::Image>(std::move(bitmap))); }

}  // namespace

// Redraws the image at the main screen's scale with the context alpha set, so each pixel's opacity
// is multiplied by `alpha` (0.5 halves it). Gives nothing when the context or the bitmap cannot be
// made. A source that flips for right-to-left layout gives a result that flips the same way.
std::optional<UiImage> ZANUtilities::imageByApplyingAlpha(double alpha, const UiImage& image) {
  const auto size = image.size();
  auto context = GraphicsContext::makeBitmap(size, platform::ui::Screen::main().scale(), false);
  if (!context.ok()) return std::nullopt;
  GraphicsContext& g = *context.value();
  g.setBlendMode(BlendMode::Normal);
  g.setAlpha(alpha);
  g.drawBitmap(*image.bitmap(), {0, 0, size.width, size.height});
  auto bitmap = g.makeImage();
  if (!bitmap.ok()) return std::nullopt;
  UiImage result = imageOf(std::move(bitmap).value());
  if (ZANFlipsForRightToLeftLayoutDirection(image)) return ZANFlippedImageForRTL(result);
  return result;
}

// The weights sum to 1, so white gives 1 and black gives 0, while pure green gives 0.587. Alpha
// plays no part.
double zan_perceivedLuminance(const Color& color) {
  return krvSingle(0.299f) * color.red + krvSingle(0.587f) * color.green + krvSingle(0.114f) * color.blue;
}

// Pure red (0.299) is below the 0.55 threshold and needs light content; pure green (0.587) does
// not.
bool zan_requiresLightContent(const Color& color) { return zan_perceivedLuminance(color) < krvSingle(0.55f); }

// Mixes each channel linearly, alpha included. For example, percent 0.25 from red 0 to red 1 gives
// 0.25. Percents outside 0 to 1 extrapolate.
Color zan_interpolateFromColor(const Color& from, const Color& to, double percent) {
  auto mix = [percent](double a, double b) { return (1 - percent) * a + percent * b; };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue), mix(from.alpha, to.alpha)};
}

std::optional<UiImage> zan_imageWithBlendMode(const UiImage& image, BlendMode mode, const Color& color) {
  const auto size = image.size();
  const platform::ui::Rect all{0, 0, size.width, size.height};
  auto context = GraphicsContext::makeBitmap(size, platform::ui::Screen::main().scale(), false);
  if (!context.ok()) return std::nullopt;
  GraphicsContext& g = *context.value();
  g.drawBitmap(*image.bitmap(), all);

  Color fill = color;
  double notedAlpha = 1;
  // For multiply, the colour is filled opaque and its alpha is noted, so the multiply uses the
  // full colour and the alpha fades the result at the end.
  if (mode == BlendMode::Multiply) {
    notedAlpha = color.alpha;
    fill = color.withAlpha(1);
  }
  g.setBlendMode(mode);
  g.setFillColor(fill);
  g.fillRect(all);
  // Only the image's own shape keeps what was drawn: its mask, at its coverage.
  g.setBlendMode(BlendMode::DestinationIn);
  g.drawBitmap(*image.bitmap(), all);
  // Still in destination-in mode, a white fill at the noted alpha scales the kept coverage: a
  // colour at 0.4 leaves the tinted shape at 40% opacity.
  if (mode == BlendMode::Multiply && notedAlpha != 1) {
    g.setFillColor(Color::white(1, notedAlpha));
    g.fillRect(all);
  }
  auto bitmap = g.makeImage();
  if (!bitmap.ok()) return std::nullopt;
  UiImage result = imageOf(std::move(bitmap).value());
  // The source's cap insets and resizing mode carry over, so a stretchable image stays
  // stretchable.
  const auto& insets = image.capInsets();
  if (insets.top > 0 || insets.left > 0 || insets.bottom > 0 || insets.right > 0)
    return result.resizable(insets, image.resizingMode());
  return result;
}

// The label's current text alpha is kept. The large-text option applies when the label's font
// counts as large for contrast ratios.
void krv_setAccessibleTextColorForBackgroundColor(platform::ui::Label& label, const Color& background) {
  const KRVColorGroupTextColorOptions options =
      ZANTypography::isLargeForContrastRatios(label.font()) ? KRVColorGroupTextColorOptionLargeText : 0;
  // No qualifying colour gives the label its default text colour, as clearing it does.
  label.setTextColor(KRVColorGroup::textColorOnColor(background, label.textColor().alpha, options).value_or(Color::black()));
}
