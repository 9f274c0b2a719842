// Points, sizes, rectangles and edge insets in points, with the rectangle algebra views rely on.
//
// Plain values: copy freely, any thread. A rectangle with a negative width or height is the same
// area as its standardized form; every operation here works on the standardized form. The null
// rectangle (no area, no position: what an empty intersection gives) and the infinite rectangle
// are special values that the operations keep as such.
#pragma once

#include <cmath>
#include <iosfwd>
#include <limits>
#include <utility>

namespace platform::ui {

struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;

  bool operator==(const Size&) const = default;
};

// Insets from each edge of a rectangle; positive values shrink it.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  bool operator==(const EdgeInsets&) const = default;
  double horizontal() const { return left + right; }
  double vertical() const { return top + bottom; }
};

// The edge a rectangle is divided from.
enum class RectEdge { MinX, MinY, MaxX, MaxY };

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr Rect(double x, double y, double width, double height)
      : origin{x, y}, size{width, height} {}

  static Rect zero() { return {}; }
  // The rectangle with no area and no position: union ignores it, intersection yields it.
  static Rect null();
  // The rectangle that contains every point.
  static Rect infinite();

  bool operator==(const Rect&) const = default;

  // The accessors below are inline: layout and hit testing call them millions of times a frame.
  bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
  bool isInfinite() const;
  // No area: zero width or height, or null.
  bool isEmpty() const;

  // Edges of the standardized form; a null rectangle's are infinite.
  double minX() const {
    if (isNull()) return std::numeric_limits<double>::infinity();
    return size.width < 0 ? origin.x + size.width : origin.x;
  }
  double minY() const {
    if (isNull()) return std::numeric_limits<double>::infinity();
    return size.height < 0 ? origin.y + size.height : origin.y;
  }
  double width() const { return std::fabs(size.width); }    // never negative
  double height() const { return std::fabs(size.height); }  // never negative
  double midX() const { return minX() + width() / 2; }
  double maxX() const { return minX() + width(); }
  double midY() const { return minY() + height() / 2; }
  double maxY() const { return minY() + height(); }
  Point center() const { return {midX(), midY()}; }

  // The same area with a non-negative width and height.
  Rect standardized() const {
    if (isNull()) return null();
    return {minX(), minY(), width(), height()};
  }
  // Shrunk by dx on the left and right and dy on the top and bottom (negative values grow it). A
  // rectangle that would get a negative width or height becomes null.
  Rect insetBy(double dx, double dy) const;
  Rect insetBy(const EdgeInsets& insets) const;
  Rect offsetBy(double dx, double dy) const;
  // The smallest rectangle holding both; a null rectangle adds nothing.
  Rect unionWith(const Rect& other) const;
  // The common area; null when the two do not meet (touching edges meet in an empty rectangle).
  Rect intersection(const Rect& other) const;
  bool intersects(const Rect& other) const;
  // The smallest rectangle with whole-number edges that holds this one.
  Rect integral() const;
  // Splits off a slice `amount` thick from `edge` (clamped to the rectangle); the rest remains.
  // Returns {slice, remainder}.
  std::pair<Rect, Rect> divided(double amount, RectEdge edge) const;
  // Whether the point lies inside: minimum edges included, maximum edges excluded.
  bool contains(Point p) const;
  // Whether the other rectangle lies wholly inside (a null rectangle never does).
  bool contains(const Rect& other) const;
};

// The smallest rectangle holding the images of the rectangle's four corners under `map` (a Point
// to Point function); null for a null rectangle or when a corner maps to infinity (no image).
template <class Map>
Rect boxOfMappedCorners(const Rect& r, Map&& map) {
  if (r.isNull()) return Rect::null();
  const Point corners[] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
  Point first = map(corners[0]);
  double x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
  for (const Point& corner : corners) {
    Point p = map(corner);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Rect::null();
    x0 = p.x < x0 ? p.x : x0;
    x1 = p.x > x1 ? p.x : x1;
    y0 = p.y < y0 ? p.y : y0;
    y1 = p.y > y1 ? p.y : y1;
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Readable forms for diagnostics and test failures: "(x, y)", "(w x h)", "{(x, y), (w x h)}".
std::ostream& operator<<(std::ostream& out, Point p);
std::ostream& operator<<(std::ostream& out, Size s);
std::ostream& operator<<(std::ostream& out, const Rect& r);

}  // namespace platform::ui
