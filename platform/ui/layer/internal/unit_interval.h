// Clamping of fractions such as opacities and stroke ends.
#pragma once

#include <algorithm>
#include <cmath>

namespace platform::ui::detail {

// `v` clamped to [0, 1]; not-a-number counts as 0.
inline double unitInterval(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

}  // namespace platform::ui::detail
