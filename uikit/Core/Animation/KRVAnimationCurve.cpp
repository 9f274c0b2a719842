// The kit's timing curves and its arc between two points.
#include "uikit/Core/Animation/KRVAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "uikit/Core/KRVGeometry.h"

using platform::ui::Path;
using platform::ui::Point;
using platform::ui::TimingFunction;

namespace {

// Control points are single-precision values, widened as the kit's constants are.
TimingFunction bezier(float x1, float y1, float x2, float y2) { return {x1, y1, x2, y2}; }

// The length of a cubic Bézier handle that draws a quarter circle of radius 1.
constexpr double kCircleConstant = 0.5522847771644592;

Point rotated(Point v, double radians) {
  return {v.x * std::cos(radians) - v.y * std::sin(radians), v.x * std::sin(radians) + v.y * std::cos(radians)};
}

}  // namespace

std::optional<TimingFunction> KRVAnimationCurve::animationTimingFunctionForCurve(KRVAnimationCurveType curve) {
  switch (curve) {
    case KRVAnimationCurveEaseInOut: return TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
    case KRVAnimationCurveEaseIn: return TimingFunction::named(TimingFunction::Name::EaseIn);
    case KRVAnimationCurveEaseOut: return TimingFunction::named(TimingFunction::Name::EaseOut);
    case KRVAnimationCurveLinear: return linear();
    case KRVAnimationCurveKorvelEaseInOut: return korvelEaseInOut();
    case KRVAnimationCurveKorvelEaseOut: return korvelEaseOut();
    case KRVAnimationCurveKorvelEaseIn: return korvelEaseIn();
    default: return std::nullopt;
  }
}

TimingFunction KRVAnimationCurve::korvelEaseInOut() { return bezier(0.4f, 0.0f, 0.2f, 1.0f); }
TimingFunction KRVAnimationCurve::korvelEaseOut() { return bezier(0.0f, 0.0f, 0.2f, 1.0f); }
TimingFunction KRVAnimationCurve::korvelEaseIn() { return bezier(0.4f, 0.0f, 1.0f, 1.0f); }
TimingFunction KRVAnimationCurve::linear() { return TimingFunction::linear(); }

Path KRVAnimationCurve::curvedPathFromPoint(Point from, Point to) {
  auto [c1, c2] = korvelArcFromPoint(from, to, 10, 90);
  Path path;
  path.moveTo(from);
  path.curveTo(c1, c2, to);
  return path;
}

std::pair<Point, Point> KRVAnimationCurve::korvelArcFromPoint(Point from, Point to, double minArcAngle,
                                                              double maxArcAngle) {
  const double chord = KRVDistanceFromPointToPoint(from, to);
  if (chord == 0) return {from, to};
  const Point direction = KRVPointNormalize({to.x - from.x, to.y - from.y});
  const double chordAngle = std::atan2(std::abs(direction.y), std::abs(direction.x)) * 180 / std::numbers::pi;
  const double degrees = std::clamp(chordAngle, std::min(minArcAngle, maxArcAngle), std::max(minArcAngle, maxArcAngle));
  const double theta = degrees * std::numbers::pi / 180;
  if (theta <= 0) return {from, to};
  // A circle through both points whose arc between them spans theta; the handles scale the quarter
  // circle's with the arc's share of a quarter turn.
  const double radius = chord / (2 * std::sin(theta / 2));
  const double handle = kCircleConstant * radius * theta / (std::numbers::pi / 2);
  const Point out = rotated(direction, -theta / 2);
  const Point in = rotated(direction, theta / 2);
  return {{from.x + out.x * handle, from.y + out.y * handle}, {to.x - in.x * handle, to.y - in.y * handle}};
}

platform::ui::ViewAnimationOptions ZANAnimationOptionsFromAnimationCurve(KRVAnimationCurveType curve) {
  return platform::ui::ViewAnimationOptions(curve) << 16;
}
