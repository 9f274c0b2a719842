// Luminance, contrast, least alpha and generated tones.
#include "uikit/Core/KRVColorCalculations.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/color/color_spaces.h"

using platform::ui::Color;

void KRVCopyRGBAComponents(const Color& color, KRVComponents& components) {
  // Channels are copied in red, green, blue, alpha order, which the functions below index by 0 to
  // 3.
  components = {color.red, color.green, color.blue, color.alpha};
}

namespace {

double linearChannel(double c) {
  // This is the sRGB-to-linear curve: a straight segment near black and a 2.4 power above it.
  if (c <= krvSingle(0.03928f)) return c / krvSingle(12.92f);
  return std::pow((c + krvSingle(0.055f)) / krvSingle(1.055f), krvSingle(2.4f));
}

double clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

// Colours with a grey level but no hue read as hue 0 and saturation 0; ours always have both.
platform::ui::HSBA hsbOf(const Color& color) { return platform::ui::hsbaOf(color); }

}  // namespace

double KRVRelativeLuminanceOfRGBComponents(const KRVComponents& c) {
  // The weights apply to the linear red, green and blue values. Alpha is not used.
  return krvSingle(0.2126f) * linearChannel(c[0]) + krvSingle(0.7152f) * linearChannel(c[1]) +
         krvSingle(0.0722f) * linearChannel(c[2]);
}

// The foreground is blended over the background by its own alpha, and the background's alpha is
// ignored. The ratio runs from 1 to 21: black on white gives (1 + 0.05) / (0 + 0.05) = 21.
double KRVContrastRatioOfRGBAComponents(const KRVComponents& foreground, const KRVComponents& background) {
  const double a = foreground[3];
  KRVComponents composite{};
  for (int i = 0; i < 3; ++i) composite[i] = foreground[i] * a + background[i] * (1 - a);
  composite[3] = 1;
  const double l1 = KRVRelativeLuminanceOfRGBComponents(composite);
  const double l2 = KRVRelativeLuminanceOfRGBComponents(background);
  const double offset = krvSingle(0.05f);
  return (std::max(l1, l2) + offset) / (std::min(l1, l2) + offset);
}

double KRVMinAlphaOfColorOnBackgroundColor(const Color& color, const Color& background, double minimumRatio) {
  KRVComponents text{};
  KRVComponents back{};
  KRVCopyRGBAComponents(color, text);
  KRVCopyRGBAComponents(background, back);
  text[3] = 1;
  back[3] = 1;
  // This returns −1 when even a fully opaque colour misses the ratio.
  if (KRVContrastRatioOfRGBAComponents(text, back) < minimumRatio) return -1.0;
  double low = 0;
  double high = 1;
  // Bisection on alpha: `high` only ever takes values that met the ratio (starting from 1, which
  // did). Seven halvings bring the gap to 1/128 < 0.01, and `high` is returned.
  do {
    const double mid = (low + high) / 2;
    text[3] = mid;
    if (KRVContrastRatioOfRGBAComponents(text, back) < minimumRatio) {
      low = mid;
    } else {
      high = mid;
    }
  } while (high - low > 0.01);
  return high;
}

// Tone 5 keeps the colour's saturation and brightness, the latter clamped to at least 0.5. Lower
// tones blend towards light and pale, higher ones towards dark. For brightness 1, tone 9 gives 1 −
// 0.045·16/7 − 0.251·4/7 ≈ 0.754.
std::optional<Color> KRVTintFromTargetColor(const Color& color, int tone) {
  if (tone < 0 || tone > 9) return std::nullopt;
  const auto hsb = hsbOf(color);
  const double t = tone;
  double saturation = hsb.saturation;
  // Near-grey colours keep their saturation. For saturation 1, f is 1, so tone 0 gets 0.12 and
  // tone 9 stays at 1.
  if (hsb.saturation > 1.0 / 512) {
    const double s5 = clamp(hsb.saturation, krvSingle(0.6f), 1);
    const double f = (s5 - krvSingle(0.6f)) / krvSingle(0.4f);
    const double light = krvSingle(0.12f) * f + krvSingle(0.06f) * (1 - f);
    const double dark = f + krvSingle(0.7f) * (1 - f);
    if (tone <= 5) {
      saturation = s5 * (t / 5) + light * (1 - t / 5);
    } else {
      saturation = s5 * (1 - (t - 5) / 4) + dark * (t - 5) / 4;
    }
  }
  const double b5 = clamp(hsb.brightness, 0.5, 1);
  const double k = 2 * (b5 - 0.5);
  double brightness;
  if (tone <= 5) {
    brightness = b5 * (t / 5) + (k + krvSingle(0.95f) * (1 - k)) * (1 - t / 5);
  } else {
    const double n = t - 5;
    brightness = b5 + krvSingle(-0.045f / 7) * n * n + krvSingle(-0.251f / 7) * n;
  }
  return platform::ui::colorWithHSB(hsb.hue, saturation, brightness, 1);
}

std::optional<Color> KRVAccentFromTargetColor(const Color& color, int tone) {
  // Tones 10 to 13 index the two tables at 0 to 3. The hue is kept, the brightness comes from the
  // table, and near-grey colours keep their own saturation.
  if (tone < 10 || tone > 13) return std::nullopt;
  static constexpr double kAccentSaturation[4] = {krvSingle(0.49f), 0.75, 1.0, 1.0};
  static constexpr double kAccentBrightness[4] = {1.0, 1.0, 1.0, krvSingle(0.92f)};
  const auto hsb = hsbOf(color);
  const int i = tone - 10;
  const double saturation = hsb.saturation > 1.0 / 512 ? kAccentSaturation[i] : hsb.saturation;
  return platform::ui::colorWithHSB(hsb.hue, saturation, kAccentBrightness[i], 1);
}
