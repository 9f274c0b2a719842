// Path values for shape layers and shadow paths: sub-paths of lines and Bézier curves.
//
// A plain value, any thread. Arcs, rectangles and rounded rectangles are stored as the lines and
// cubic curves that draw them, so that a transformed path stays exact and a renderer needs only
// the five element kinds.
#pragma once

#include <vector>

#include "platform/ui/geometry/affine_transform.h"

namespace platform::ui {

class Path {
 public:
  enum class ElementKind { MoveTo, LineTo, QuadCurveTo, CurveTo, Close };
  struct Element {
    ElementKind kind;
    // MoveTo, LineTo: points[0]. QuadCurveTo: control, end. CurveTo: control 1, control 2, end.
    Point points[3];

    bool operator==(const Element& other) const;
  };

  Path() = default;
  static Path rect(const Rect& r);
  // A rectangle with quarter-circle corners; the radius is clamped to half the shorter side.
  static Path roundedRect(const Rect& r, double cornerRadius);
  static Path ellipse(const Rect& r);

  bool operator==(const Path&) const = default;

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<Element>& elements() const { return elements_; }
  // The end of the last element; the sub-path's start after a close. Nothing for an empty path.
  const Point* currentPoint() const { return hasCurrent_ ? &current_ : nullptr; }

  void moveTo(Point p);
  // Drawing elements start a sub-path at their own start when the path has no current point.
  void lineTo(Point p);
  void quadCurveTo(Point control, Point end);
  void curveTo(Point control1, Point control2, Point end);
  // An arc of the circle about `center`, from `startAngle` to `endAngle` in radians. `clockwise`
  // sweeps towards increasing angles (clockwise on a screen whose y grows downwards). Joined to the
  // current point by a line, if there is one. A radius or angle that is not finite adds nothing.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addRect(const Rect& r);
  void addRoundedRect(const Rect& r, double cornerRadius);
  void addEllipse(const Rect& r);
  void addPath(const Path& other);
  void close();

  // The smallest rectangle holding every point and control point; null for an empty path.
  Rect boundingBox() const;
  Path applying(const AffineTransform& t) const;

 private:
  void append(ElementKind kind, Point p0, Point p1 = {}, Point p2 = {});

  std::vector<Element> elements_;
  Point current_;
  Point subpathStart_;
  bool hasCurrent_ = false;
};

}  // namespace platform::ui
