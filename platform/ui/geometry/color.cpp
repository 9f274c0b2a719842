/*
 * Makes colours through rgba and withAlpha, which clamp each component to 0…1 and turn NaN into 0.
 */
#include "platform/ui/geometry/color.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {
namespace {

double unit(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

Color Color::rgba(double red, double green, double blue, double alpha) {
  return {unit(red), unit(green), unit(blue), unit(alpha)};
}

Color Color::withAlpha(double a) const { return {red, green, blue, unit(a)}; }

}  // namespace platform::ui
