// Colour arithmetic the kit's colour groups need: compositing one colour over another, mixing,
// and the relative luminance and contrast ratio of WCAG 2.
//
// Plain functions of values, any thread.
#pragma once

#include "platform/ui/geometry/color.h"

namespace platform::ui {

// `top` drawn over `bottom` with normal (source-over) compositing.
Color compositedOver(const Color& top, const Color& bottom);
// The straight mix: `fraction` 0 is `from`, 1 is `to`; each component, alpha included.
Color interpolated(const Color& from, const Color& to, double fraction);
// Relative luminance of the colour's sRGB components (alpha ignored), 0 (black) to 1 (white).
double relativeLuminance(const Color& color);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 (same) to 21 (black on white).
double contrastRatio(const Color& a, const Color& b);

}  // namespace platform::ui
