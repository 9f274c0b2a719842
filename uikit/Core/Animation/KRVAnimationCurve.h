// The kit's seven named timing curves (the platform's four view-animation curves and three curves
// of the kit's design language), a curved motion path between two points, and the conversion of a
// platform curve number into view-animation options.
//
// Plain values; any thread. Each call builds a new timing function.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/ui/animation/timing_function.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/geometry/geometry.h"

// Curve numbers: 0 to 3 are the platform's view-animation curves in its order, so a platform curve
// value can be passed as it is.
using KRVAnimationCurveType = std::uint64_t;
inline constexpr KRVAnimationCurveType KRVAnimationCurveEaseInOut = 0;
inline constexpr KRVAnimationCurveType KRVAnimationCurveEaseIn = 1;
inline constexpr KRVAnimationCurveType KRVAnimationCurveEaseOut = 2;
inline constexpr KRVAnimationCurveType KRVAnimationCurveLinear = 3;
inline constexpr KRVAnimationCurveType KRVAnimationCurveKorvelEaseInOut = 4;
inline constexpr KRVAnimationCurveType KRVAnimationCurveKorvelEaseOut = 5;
inline constexpr KRVAnimationCurveType KRVAnimationCurveKorvelEaseIn = 6;

class KRVAnimationCurve {
 public:
  // The curve's timing function; nothing for a number outside 0 to 6.
  static std::optional<platform::ui::TimingFunction> animationTimingFunctionForCurve(KRVAnimationCurveType curve);

  static platform::ui::TimingFunction korvelEaseInOut();  // (0.4, 0.0), (0.2, 1.0)
  static platform::ui::TimingFunction korvelEaseOut();    // (0.0, 0.0), (0.2, 1.0)
  static platform::ui::TimingFunction korvelEaseIn();     // (0.4, 0.0), (1.0, 1.0)
  static platform::ui::TimingFunction linear();

  // A path from `from` to `to` along one cubic curve that bends as korvelArcFromPoint gives it for
  // arc angles of 10 to 90 degrees.
  static platform::ui::Path curvedPathFromPoint(platform::ui::Point from, platform::ui::Point to);
  // The two control points of a cubic curve from `from` to `to` that follows a circular arc bending
  // to the left of the direction of travel. The arc's angle is the chord's angle to the horizontal
  // (0 to 90 degrees), held between the two angles given in degrees. Equal points give themselves.
  static std::pair<platform::ui::Point, platform::ui::Point> korvelArcFromPoint(platform::ui::Point from,
                                                                               platform::ui::Point to,
                                                                               double minArcAngle, double maxArcAngle);
};

// The platform's view-animation option for a curve number: the curve shifted left by 16 bits.
platform::ui::ViewAnimationOptions ZANAnimationOptionsFromAnimationCurve(KRVAnimationCurveType curve);
