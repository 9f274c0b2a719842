// 2-D affine transforms of points, sizes and rectangles (a view's transform).
//
// A plain value, any thread. The matrix maps a row vector [x y 1]:
//   x' = a·x + c·y + tx,   y' = b·x + d·y + ty.
// t1.concatenating(t2) applies t1 first, then t2. Angles are in radians; a positive angle turns
// the x axis towards the y axis (clockwise on a screen whose y grows downwards).
#pragma once

#include <optional>

#include "platform/ui/geometry/rect.h"

namespace platform::ui {

struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double angle);

  bool operator==(const AffineTransform&) const = default;
  bool isIdentity() const { return *this == identity(); }

  // This transform, then `then`.
  AffineTransform concatenating(const AffineTransform& then) const;
  // A translation, scale or rotation applied before this transform.
  AffineTransform translatedBy(double tx, double ty) const;
  AffineTransform scaledBy(double sx, double sy) const;
  AffineTransform rotatedBy(double angle) const;
  // The transform that undoes this one; nothing when it collapses the plane (determinant 0).
  std::optional<AffineTransform> inverted() const;

  Point apply(Point p) const;
  // Sizes are vectors: the translation does not move them.
  Size apply(Size s) const;
  // The smallest rectangle holding the four transformed corners.
  Rect apply(const Rect& r) const;
};

}  // namespace platform::ui
