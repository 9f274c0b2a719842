// Colour calculations of the kit: relative luminance and contrast ratio as WCAG 2.0 defines them,
// the least alpha at which a text colour keeps a contrast ratio, and the tints and accents of a
// colour group generated from any colour.
//
// Plain functions of values, any thread. The guideline's constants are the single-precision values
// the kit was designed with, widened to double; all arithmetic is in double precision.
#pragma once

#include <array>
#include <optional>

#include "platform/ui/geometry/color.h"

// Red, green, blue and alpha, each 0 to 1, in the device RGB space.
struct KRVColorRGBA {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  bool operator==(const KRVColorRGBA&) const = default;
};

using KRVComponents = std::array<double, 4>;

// The four components of a colour (every platform colour is RGB).
void KRVCopyRGBAComponents(const platform::ui::Color& color, KRVComponents& components);
double KRVRelativeLuminanceOfRGBComponents(const KRVComponents& components);
// The ratio of the foreground composited over the background (whose alpha is not used).
double KRVContrastRatioOfRGBAComponents(const KRVComponents& foreground, const KRVComponents& background);
// The least alpha, in steps of 1/128, at which the colour over the background keeps the minimum
// ratio; -1.0 when even the opaque colour does not.
double KRVMinAlphaOfColorOnBackgroundColor(const platform::ui::Color& color, const platform::ui::Color& background,
                                           double minimumRatio);
// Tone 0 to 9 of a group generated from the colour; nothing for another tone.
std::optional<platform::ui::Color> KRVTintFromTargetColor(const platform::ui::Color& color, int tone);
// Tone 10 to 13 of a group generated from the colour; nothing for another tone.
std::optional<platform::ui::Color> KRVAccentFromTargetColor(const platform::ui::Color& color, int tone);

// A single-precision constant widened to double, as the kit's figures assume.
constexpr double krvSingle(float value) { return static_cast<double>(value); }
