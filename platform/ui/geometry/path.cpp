/*
 * Records path elements and keeps the current point and the start of the current sub-path in step
 * with them. Every shape helper comes down to moveTo, lineTo, curveTo and close, each of which
 * stores its element through append. Arcs become cubic segments of at most a quarter turn each.
 * Rectangles, rounded rectangles and ellipses are drawn on the standardized rectangle, and null
 * rectangles are skipped. addPath replays another path's elements through the same calls, and
 * applying maps every stored point, the current point and the sub-path start.
 */
#include "platform/ui/geometry/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {
namespace {

// The handle length of a cubic curve drawing a quarter circle of radius 1.
constexpr double kQuarterCircleHandle = 0.5522847498307936;

}  // namespace

bool Path::Element::operator==(const Element& other) const {
  if (kind != other.kind) return false;
  // Only the points that a kind uses are compared, so leftover values in unused slots cannot make
  // equal elements differ: Close uses none, QuadCurveTo two, CurveTo three and the rest one.
  int count = kind == ElementKind::Close ? 0 : kind == ElementKind::QuadCurveTo ? 2
              : kind == ElementKind::CurveTo                                     ? 3
                                                                                 : 1;
  for (int i = 0; i < count; ++i)
    if (!(points[i] == other.points[i])) return false;
  return true;
}

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
  Path p;
  p.addRoundedRect(r, cornerRadius);
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  p.addEllipse(r);
  return p;
}

void Path::append(ElementKind kind, Point p0, Point p1, Point p2) {
  elements_.push_back({kind, {p0, p1, p2}});
}

void Path::moveTo(Point p) {
  append(ElementKind::MoveTo, p);
  // The new sub-path starts here, and close returns the current point to it.
  current_ = subpathStart_ = p;
  hasCurrent_ = true;
}

void Path::lineTo(Point p) {
  // With no current point, a line only starts a sub-path at its end point.
  if (!hasCurrent_) return moveTo(p);
  append(ElementKind::LineTo, p);
  current_ = p;
}

void Path::quadCurveTo(Point control, Point end) {
  // Curves with no current point start their sub-path at their first control point, then add the
  // whole curve.
  if (!hasCurrent_) moveTo(control);
  append(ElementKind::QuadCurveTo, control, end);
  current_ = end;
}

void Path::curveTo(Point control1, Point control2, Point end) {
  if (!hasCurrent_) moveTo(control1);
  append(ElementKind::CurveTo, control1, control2, end);
  current_ = end;
}

void Path::close() {
  // When hasCurrent_ is set the path has elements, so back() is valid; a close right after a close
  // adds nothing.
  if (!hasCurrent_ || elements_.back().kind == ElementKind::Close) return;
  append(ElementKind::Close, {});
  current_ = subpathStart_;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  // An arc with no finite extent draws nothing, not even its joining line.
  if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
  // A negative radius draws the same circle as its absolute value.
  radius = std::fabs(radius);
  auto at = [&](double angle) {
    return Point{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
  };
  Point start = at(startAngle);
  // An arc that continues a sub-path is joined to it by a straight line to its start.
  if (hasCurrent_)
    lineTo(start);
  else
    moveTo(start);

  // The signed sweep, in the arc's direction, of at most one full turn.
  constexpr double kTurn = 2 * std::numbers::pi;
  double sweep = endAngle - startAngle;
  // Example: clockwise from 0 to −π/2 gives a sweep of −π/2, which becomes 3π/2; counter-clockwise
  // from 0 to π/2 becomes −3π/2. A clockwise difference of a full turn or more draws exactly one
  // full circle.
  if (clockwise) {
    if (sweep >= kTurn) {
      sweep = kTurn;
    } else {
      sweep = std::fmod(sweep, kTurn);
      if (sweep < 0) sweep += kTurn;
    }
  } else {
    if (sweep <= -kTurn) {
      sweep = -kTurn;
    } else {
      sweep = std::fmod(sweep, kTurn);
      if (sweep > 0) sweep -= kTurn;
    }
  }
  // Equal angles or a zero radius leave only the move or line to the start point.
  if (sweep == 0 || radius == 0) return;

  // Cubic segments of at most a quarter turn each.
  int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kTurn / 4) - 1e-9)));
  double step = sweep / segments;
  // For a quarter-turn step this gives 0.5523·radius, the same as kQuarterCircleHandle; a negative
  // step gives a negative handle, so the handles follow the arc's direction.
  double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
  double angle = startAngle;
  for (int i = 0; i < segments; ++i) {
    double next = angle + step;
    Point p0 = at(angle);
    Point p3 = at(next);
    // The first control point lies along the tangent at the segment's start, (−sin, cos), and the
    // second lies back along the tangent at its end.
    Point c1{p0.x - handle * std::sin(angle), p0.y + handle * std::cos(angle)};
    Point c2{p3.x + handle * std::sin(next), p3.y - handle * std::cos(next)};
    curveTo(c1, c2, p3);
    angle = next;
  }
}

void Path::addRect(const Rect& r) {
  // Working on the standardized rectangle makes every outline start at the minimum corner and run
  // along increasing x first.
  if (r.isNull()) return;
  Rect s = r.standardized();
  moveTo({s.minX(), s.minY()});
  lineTo({s.maxX(), s.minY()});
  lineTo({s.maxX(), s.maxY()});
  lineTo({s.minX(), s.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius) {
  if (r.isNull()) return;
  Rect s = r.standardized();
  // Example: a 100 × 20 rectangle with radius 15 is clamped to 10, so its short sides become
  // semicircles.
  double radius = std::clamp(cornerRadius, 0.0, std::min(s.width(), s.height()) / 2);
  // A zero radius, or a negative one clamped to zero, gives a plain rectangle.
  if (radius == 0) return addRect(s);
  double k = radius * kQuarterCircleHandle;
  double x0 = s.minX(), x1 = s.maxX(), y0 = s.minY(), y1 = s.maxY();
  // Starts on the top edge just past the top-left corner, then alternates straight sides with
  // quarter-circle corners whose handles have length k.
  moveTo({x0 + radius, y0});
  lineTo({x1 - radius, y0});
  curveTo({x1 - radius + k, y0}, {x1, y0 + radius - k}, {x1, y0 + radius});
  lineTo({x1, y1 - radius});
  curveTo({x1, y1 - radius + k}, {x1 - radius + k, y1}, {x1 - radius, y1});
  lineTo({x0 + radius, y1});
  curveTo({x0 + radius - k, y1}, {x0, y1 - radius + k}, {x0, y1 - radius});
  lineTo({x0, y0 + radius});
  curveTo({x0, y0 + radius - k}, {x0 + radius - k, y0}, {x0 + radius, y0});
  close();
}

void Path::addEllipse(const Rect& r) {
  if (r.isNull()) return;
  Rect s = r.standardized();
  double rx = s.width() / 2, ry = s.height() / 2;
  double kx = rx * kQuarterCircleHandle, ky = ry * kQuarterCircleHandle;
  double cx = s.midX(), cy = s.midY();
  // Starts at the rightmost point, then draws four quarter curves through the point at maximum y,
  // the leftmost point and the point at minimum y, back to the start.
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  close();
}

void Path::addPath(const Path& other) {
  for (const Element& e : other.elements_) {
    switch (e.kind) {
      case ElementKind::MoveTo: moveTo(e.points[0]); break;
      case ElementKind::LineTo: lineTo(e.points[0]); break;
      case ElementKind::QuadCurveTo: quadCurveTo(e.points[0], e.points[1]); break;
      case ElementKind::CurveTo: curveTo(e.points[0], e.points[1], e.points[2]); break;
      case ElementKind::Close: close(); break;
    }
  }
}

Rect Path::boundingBox() const {
  Rect box = Rect::null();
  // The box starts null, which union ignores, and grows by a zero-size rectangle at each point.
  // Control points count too, so the box can be larger than the drawn curve.
  auto add = [&](Point p) { box = box.unionWith(Rect{p, Size{}}); };
  for (const Element& e : elements_) {
    switch (e.kind) {
      case ElementKind::MoveTo:
      case ElementKind::LineTo: add(e.points[0]); break;
      case ElementKind::QuadCurveTo: add(e.points[0]), add(e.points[1]); break;
      case ElementKind::CurveTo: add(e.points[0]), add(e.points[1]), add(e.points[2]); break;
      case ElementKind::Close: break;
    }
  }
  return box;
}

Path Path::applying(const AffineTransform& t) const {
  Path out = *this;
  for (Element& e : out.elements_)
    for (Point& p : e.points) p = t.apply(p);
  // The current point and the sub-path start move with the path, so drawing that continues on the
  // copy starts from the transformed position.
  out.current_ = t.apply(current_);
  out.subpathStart_ = t.apply(subpathStart_);
  return out;
}

}  // namespace platform::ui
