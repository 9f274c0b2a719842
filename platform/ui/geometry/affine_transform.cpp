/*
 * Builds, composes, inverts and applies affine transforms in the row-vector convention of the
 * header. translatedBy, scaledBy and rotatedBy concatenate the new step before this transform, so
 * it acts on coordinates first. apply moves points by the translation, leaves sizes unmoved, and
 * maps rectangles through their four transformed corners.
 */
#include "platform/ui/geometry/affine_transform.h"

#include <cmath>

namespace platform::ui {

AffineTransform AffineTransform::rotation(double angle) {
  double s = std::sin(angle);
  double c = std::cos(angle);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t) const {
  // Matrix product with this transform on the left; example: translation(5, 0) concatenated with
  // scale(2, 2) gives tx = 5·2 = 10.
  return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
          c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::translatedBy(double x, double y) const {
  return translation(x, y).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const {
  return scale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotatedBy(double angle) const {
  return rotation(angle).concatenating(*this);
}

std::optional<AffineTransform> AffineTransform::inverted() const {
  double det = a * d - b * c;
  // A zero, infinite or NaN determinant leaves no usable inverse.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  return AffineTransform{d / det,  -b / det, -c / det, a / det, (c * ty - d * tx) / det,
                         (b * tx - a * ty) / det};
}

Point AffineTransform::apply(Point p) const {
  return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Size AffineTransform::apply(Size s) const {
  return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::apply(const Rect& r) const {
  // The infinite rectangle is returned as it is, because mapping its huge corners could overflow
  // to infinity and turn it into null.
  if (r.isInfinite()) return r;
  return boxOfMappedCorners(r, [this](Point p) { return apply(p); });
}

}  // namespace platform::ui
