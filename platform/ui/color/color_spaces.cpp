// HSB and white-level conversions of sRGB colours.
#include "platform/ui/color/color_spaces.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Multiplying the hue by 6 picks one of six sectors, and f is the position within that sector. p
// is the low channel, q the falling one and t the rising one. Example: hue 0.5, s 1, v 1 gives
// sector 3 and f 0, so p 0 and q 1, which gives (0, 1, 1).
Color colorWithHSB(double hue, double saturation, double brightness, double alpha) {
  // Wrapping also covers negative hues: -0.25 becomes 0.75.
  double h = std::isnan(hue) ? 0 : hue - std::floor(hue);  // wraps: 1.25 is 0.25
  double s = std::clamp(std::isnan(saturation) ? 0 : saturation, 0.0, 1.0);
  double v = std::clamp(std::isnan(brightness) ? 0 : brightness, 0.0, 1.0);
  double sector = h * 6;
  // The % 6 brings i back to 0 should the wrapped hue round up to exactly 1.
  int i = static_cast<int>(std::floor(sector)) % 6;
  double f = sector - std::floor(sector);
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return Color::rgba(v, t, p, alpha);
    case 1: return Color::rgba(q, v, p, alpha);
    case 2: return Color::rgba(p, v, t, alpha);
    case 3: return Color::rgba(p, q, v, alpha);
    case 4: return Color::rgba(t, p, v, alpha);
    default: return Color::rgba(v, p, q, alpha);
  }
}

// The largest channel picks the offset (0, 2 or 4 sixths), and the difference of the other two
// over the range adds to it. Example: (1, 0, 0.5) gives -0.5 / 6, which wraps to about 0.917. A
// grey keeps hue 0, and black also keeps saturation 0.
HSBA hsbaOf(const Color& c) {
  double max = std::max({c.red, c.green, c.blue});
  double min = std::min({c.red, c.green, c.blue});
  double delta = max - min;
  HSBA out{0, max > 0 ? delta / max : 0, max, c.alpha};
  if (delta <= 0) return out;
  double h;
  if (max == c.red) {
    h = (c.green - c.blue) / delta;
  } else if (max == c.green) {
    h = 2 + (c.blue - c.red) / delta;
  } else {
    h = 4 + (c.red - c.green) / delta;
  }
  h /= 6;
  out.hue = h < 0 ? h + 1 : h;
  return out;
}

std::optional<WhiteAlpha> whiteOf(const Color& c) {
  constexpr double kSame = 1e-9;
  // A tolerance of 1e-9 lets rounding noise still count as grey.
  if (std::abs(c.red - c.green) > kSame || std::abs(c.green - c.blue) > kSame) return std::nullopt;
  return WhiteAlpha{c.red, c.alpha};
}

bool nearlyEqual(const Color& a, const Color& b) {
  // Allows half of one 8-bit step, about 0.00196, on every component including alpha.
  constexpr double kStep = 0.5 / 255;
  return std::abs(a.red - b.red) <= kStep && std::abs(a.green - b.green) <= kStep &&
         std::abs(a.blue - b.blue) <= kStep && std::abs(a.alpha - b.alpha) <= kStep;
}

}  // namespace platform::ui
