// Colours made and read in the other forms the views use: white with alpha, and hue, saturation
// and brightness (HSB). Every colour is kept as sRGB components (geometry/color.h), so a grey made
// from a white level equals the same grey made from RGB.
//
// Plain functions of values, any thread.
#pragma once

#include <optional>

#include "platform/ui/geometry/color.h"

namespace platform::ui {

// Components 0…1; the hue is a fraction of the full turn (0 and 1 are red).
struct HSBA {
  double hue = 0;
  double saturation = 0;
  double brightness = 0;
  double alpha = 1;
};

Color colorWithHSB(double hue, double saturation, double brightness, double alpha = 1);
HSBA hsbaOf(const Color& color);

struct WhiteAlpha {
  double white = 0;
  double alpha = 1;
};
// The white level of a grey; nothing for a colour whose red, green and blue differ.
std::optional<WhiteAlpha> whiteOf(const Color& color);

// Equal within what 8-bit components tell apart (a colour round-tripped through HSB stays equal).
bool nearlyEqual(const Color& a, const Color& b);

}  // namespace platform::ui
