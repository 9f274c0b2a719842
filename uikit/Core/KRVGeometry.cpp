// Geometry helpers of the kit.
#include "uikit/Core/KRVGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using platform::ui::Point;
using platform::ui::Rect;

Point KRVCenterPointInRect(const Rect& rect) { return {rect.midX(), rect.midY()}; }

double KRVDistanceFromPointToPoint(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Squares and sums the sides directly instead of calling std::hypot; a 3 by 4 rectangle gives 5
// wherever it sits.
double KRVHypotenuseFromRect(const Rect& rect) {
  return std::sqrt(rect.width() * rect.width() + rect.height() * rect.height());
}

Point KRVPointNormalize(Point vector) {
  const double length = std::hypot(vector.x, vector.y);
  // The threshold is about 1.19e-7, so a near-zero vector is never divided by its tiny length; (3,
  // 4) gives (0.6, 0.8).
  if (length < static_cast<double>(std::numeric_limits<float>::epsilon())) return {0, 0};
  return {vector.x / length, vector.y / length};
}

// Every corner is checked, so the result covers the rectangle even when the origin lies outside
// it; rectangle (0, 0, 10, 10) from origin (0, 0) gives 14.14, rounded up to 15.
double KRVRadiusToCoverRectFromOrigin(const Rect& rect, Point origin) {
  const Point corners[4] = {{rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()}, {rect.minX(), rect.maxY()},
                            {rect.maxX(), rect.maxY()}};
  double farthest = 0;
  for (const Point& corner : corners) farthest = std::max(farthest, KRVDistanceFromPointToPoint(origin, corner));
  return std::ceil(farthest);
}

double KRVGeometry::boundf(double value, double min, double max) {
  // An inverted range collapses onto min, so boundf(5, 3, 1) answers 3.
  if (max < min) max = min;
  return std::min(std::max(value, min), max);
}

double KRVGeometry::distanceBetweenPoints(Point point1, Point point2) {
  // The differences are narrowed to float before squaring, so the result carries single-precision
  // rounding even for double inputs.
  const float dx = static_cast<float>(point2.x - point1.x);
  const float dy = static_cast<float>(point2.y - point1.y);
  return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

// With value 50, max 100 and min 0.1 this gives 0.5; any value at or above 0.9 of max gives the
// floor, min.
double KRVGeometry::exponentialValue(double value, double min, double max) { return std::max(min, 1 - value / max); }

Point KRVGeometry::intersectionOfBounds(const Rect& bounds, Point point, double maxDragDistance, double maxInkOffset) {
  const double cx = boundf(point.x, bounds.minX(), bounds.minX() + bounds.width());
  const double cy = boundf(point.y, bounds.minY(), bounds.minY() + bounds.height());
  const double distance = distanceBetweenPoints(point, {cx, cy});
  // The floor is 0.1f widened, not exactly 0.1; e runs from 1 at no distance down to that floor,
  // so with maxInkOffset 20 the offset below runs from 0 up to about 9.
  const double e = exponentialValue(distance, static_cast<double>(0.1f), maxDragDistance);
  const double offset = (maxInkOffset - e * maxInkOffset) / 2;
  // The side is chosen by comparing the point with the bounds' width and height, not with their
  // max edges: a coordinate at or below them has the offset subtracted, a larger one has it added.
  return {point.x <= bounds.width() ? cx - offset : cx + offset, point.y <= bounds.height() ? cy - offset : cy + offset};
}

platform::ui::Path KRVGeometry::pathForRectSize(platform::ui::Size size, platform::ui::Size circleSize) {
  platform::ui::Path path = platform::ui::Path::rect({0, 0, size.width, size.height});
  // Centred by halving the leftover space: size 100 by 50 with a 20 by 20 circle puts the ellipse
  // at (40, 15).
  path.addPath(platform::ui::Path::ellipse({(size.width - circleSize.width) / 2, (size.height - circleSize.height) / 2,
                                           circleSize.width, circleSize.height}));
  return path;
}
