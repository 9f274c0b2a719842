// Point and rectangle arithmetic of the kit's ink, thumb track and animation curves.
//
// Plain functions of values, any thread.
#pragma once

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/geometry/path.h"

platform::ui::Point KRVCenterPointInRect(const platform::ui::Rect& rect);
double KRVDistanceFromPointToPoint(platform::ui::Point a, platform::ui::Point b);
// The diagonal's length (the origin is ignored).
double KRVHypotenuseFromRect(const platform::ui::Rect& rect);
// The vector scaled to length 1; the zero point when its length is below the single-precision
// machine epsilon.
platform::ui::Point KRVPointNormalize(platform::ui::Point vector);
// The distance from the point to the farthest corner of the rectangle, rounded up.
double KRVRadiusToCoverRectFromOrigin(const platform::ui::Rect& rect, platform::ui::Point origin);

struct KRVGeometry {
  // The value clamped to min..max, where a max below min counts as min.
  static double boundf(double value, double min, double max);
  // The distance, computed in single precision.
  static double distanceBetweenPoints(platform::ui::Point point1, platform::ui::Point point2);
  // max(min, 1 - value / max).
  static double exponentialValue(double value, double min, double max);
  // A point inside the bounds answers itself; one outside answers the nearest point of the bounds
  // pushed further out, by up to 0.45 of maxInkOffset as the drag grows.
  static platform::ui::Point intersectionOfBounds(const platform::ui::Rect& bounds, platform::ui::Point point,
                                                  double maxDragDistance, double maxInkOffset);
  // The rectangle (0, 0, size) and a circle of `circleSize` centred in it: filled with the even-odd
  // rule (FillRule::EvenOdd), the circle is a hole.
  static platform::ui::Path pathForRectSize(platform::ui::Size size, platform::ui::Size circleSize);
};
