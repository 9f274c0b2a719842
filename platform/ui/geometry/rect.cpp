// Rectangle algebra on standardized rectangles, with null and infinite kept as such.
#include "platform/ui/geometry/rect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace platform::ui {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The infinite rectangle's extent: large enough to hold any real coordinate, small enough that its
// edges stay finite.
constexpr double kInfiniteExtent = std::numeric_limits<double>::max();

}  // namespace

// The infinite origin is what isNull tests for.
Rect Rect::null() { return {kInfinity, kInfinity, 0, 0}; }

Rect Rect::infinite() {
  // The origin at −max/2 with an extent of max keeps maxX and maxY finite. isInfinite matches only
  // this exact value, so every operation below returns infinite() itself rather than an adjusted
  // copy.
  return {-kInfiniteExtent / 2, -kInfiniteExtent / 2, kInfiniteExtent, kInfiniteExtent};
}

bool Rect::isInfinite() const { return *this == infinite(); }

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::insetBy(double dx, double dy) const { return insetBy(EdgeInsets{dy, dx, dy, dx}); }

// Null and infinite are handled before standardizing, so that insetting keeps them as they are.
Rect Rect::insetBy(const EdgeInsets& insets) const {
  if (isNull()) return null();
  if (isInfinite()) return infinite();
  Rect r = standardized();
  r.origin.x += insets.left;
  r.origin.y += insets.top;
  r.size.width -= insets.horizontal();
  r.size.height -= insets.vertical();
  // Example: a 10 × 10 rectangle inset by 6 on each side would be −2 wide and becomes null; an
  // inset of exactly 5 gives a zero-size rectangle, not null.
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return null();
  if (isInfinite()) return infinite();
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

Rect Rect::unionWith(const Rect& other) const {
  // Null adds nothing to a union: the other rectangle comes back standardized.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  if (isInfinite() || other.isInfinite()) return infinite();
  double x0 = std::min(minX(), other.minX());
  double y0 = std::min(minY(), other.minY());
  double x1 = std::max(maxX(), other.maxX());
  double y1 = std::max(maxY(), other.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  // The infinite rectangle changes nothing in an intersection: the other rectangle comes back
  // standardized.
  if (isInfinite()) return other.standardized();
  if (other.isInfinite()) return standardized();
  double x0 = std::max(minX(), other.minX());
  double y0 = std::max(minY(), other.minY());
  double x1 = std::min(maxX(), other.maxX());
  double y1 = std::min(maxY(), other.maxY());
  // Only a strict gap gives null. Example: x spans 0…10 and 10…20 meet at x = 10 in a zero-width
  // rectangle, so intersects reports true.
  if (x1 < x0 || y1 < y0) return null();
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::intersects(const Rect& other) const { return !intersection(other).isNull(); }

Rect Rect::integral() const {
  if (isNull()) return null();
  if (isInfinite()) return infinite();
  // Example: (0.5, 0.5, 2, 2) has edges 0.5 and 2.5, which round outwards to 0 and 3, giving (0,
  // 0, 3, 3).
  double x0 = std::floor(minX());
  double y0 = std::floor(minY());
  double x1 = std::ceil(maxX());
  double y1 = std::ceil(maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

std::pair<Rect, Rect> Rect::divided(double amount, RectEdge edge) const {
  if (isNull()) return {null(), null()};
  Rect r = standardized();
  bool horizontal = edge == RectEdge::MinX || edge == RectEdge::MaxX;
  double extent = horizontal ? r.size.width : r.size.height;
  // Example: dividing 15 from MinX of a rectangle 10 wide gives a slice 10 wide and a remainder 0
  // wide at maxX.
  amount = std::clamp(amount, 0.0, extent);
  Rect slice = r;
  Rect rest = r;
  switch (edge) {
    case RectEdge::MinX:
      slice.size.width = amount;
      rest.origin.x += amount;
      rest.size.width -= amount;
      break;
    case RectEdge::MaxX:
      // A slice from a maximum edge lies against the far side, so its origin moves by the extent
      // less the amount.
      slice.origin.x += extent - amount;
      slice.size.width = amount;
      rest.size.width -= amount;
      break;
    case RectEdge::MinY:
      slice.size.height = amount;
      rest.origin.y += amount;
      rest.size.height -= amount;
      break;
    case RectEdge::MaxY:
      slice.origin.y += extent - amount;
      slice.size.height = amount;
      rest.size.height -= amount;
      break;
  }
  return {slice, rest};
}

bool Rect::contains(Point p) const {
  // Half-open bounds let rectangles that share an edge never both contain a point on that edge;
  // empty rectangles contain no point.
  if (isNull() || isEmpty()) return false;
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
  // Only null is refused: a zero-size rectangle that lies within the bounds counts as contained.
  if (isNull() || other.isNull()) return false;
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
         other.maxY() <= maxY();
}

std::ostream& operator<<(std::ostream& out, Point p) { return out << '(' << p.x << ", " << p.y << ')'; }
std::ostream& operator<<(std::ostream& out, Size s) { return out << '(' << s.width << " x " << s.height << ')'; }
std::ostream& operator<<(std::ostream& out, const Rect& r) { return out << '{' << r.origin << ", " << r.size << '}'; }

}  // namespace platform::ui
