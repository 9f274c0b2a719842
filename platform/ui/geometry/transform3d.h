// 3-D transforms of layers: a 4×4 matrix over row vectors [x y z 1], as AffineTransform in 2-D.
//
// A plain value, any thread. t1.concatenating(t2) applies t1 first, then t2. m34 = -1/distance
// gives a perspective. Angles are in radians.
#pragma once

#include <optional>

#include "platform/ui/geometry/affine_transform.h"

namespace platform::ui {

struct Transform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  static Transform3D identity() { return {}; }
  static Transform3D translation(double tx, double ty, double tz);
  static Transform3D scale(double sx, double sy, double sz);
  // A turn by `angle` about the axis (x, y, z); a zero axis gives the identity.
  static Transform3D rotation(double angle, double x, double y, double z);
  // The 2-D transform in the x-y plane.
  static Transform3D fromAffine(const AffineTransform& t);

  bool operator==(const Transform3D&) const = default;
  bool isIdentity() const { return *this == identity(); }
  // Whether the matrix only moves points within the x-y plane (representable as AffineTransform).
  bool isAffine() const;
  // The x-y part; meaningful when isAffine().
  AffineTransform affine() const;

  Transform3D concatenating(const Transform3D& then) const;
  // A translation, scale or rotation applied before this transform.
  Transform3D translatedBy(double tx, double ty, double tz) const;
  Transform3D scaledBy(double sx, double sy, double sz) const;
  Transform3D rotatedBy(double angle, double x, double y, double z) const;
  // Nothing when the matrix is singular.
  std::optional<Transform3D> inverted() const;

  // A point of the plane z = 0, projected back to it (divided by w).
  Point apply(Point p) const;
};

}  // namespace platform::ui
