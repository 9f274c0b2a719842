// Compositing, mixing and contrast of colours.
#include "platform/ui/color/blending.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Straight-alpha source-over. The result alpha is top's alpha plus what top lets through of
// bottom, and each channel is the alpha-weighted sum divided by that result alpha. Example: alpha
// 0.5 over an opaque bottom gives alpha 1 with each channel halfway between the two.
Color compositedOver(const Color& top, const Color& bottom) {
  double alpha = top.alpha + bottom.alpha * (1 - top.alpha);
  // Both colours fully transparent gives alpha 0, and returning clear here keeps mix from dividing
  // by zero.
  if (alpha <= 0) return Color::clear();
  auto mix = [&](double t, double b) { return (t * top.alpha + b * bottom.alpha * (1 - top.alpha)) / alpha; };
  return Color::rgba(mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), alpha);
}

Color interpolated(const Color& from, const Color& to, double fraction) {
  // A NaN fraction counts as 0, and clamping keeps the result between the two ends.
  double f = std::clamp(std::isnan(fraction) ? 0 : fraction, 0.0, 1.0);
  auto mix = [f](double a, double b) { return a + (b - a) * f; };
  return Color::rgba(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
                     mix(from.alpha, to.alpha));
}

double relativeLuminance(const Color& c) {
  auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double contrastRatio(const Color& a, const Color& b) {
  double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The 0.05 added to both keeps the ratio finite for black: white against black gives 1.05 / 0.05
  // = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace platform::ui
