// The transform is scale · skew · rotation · translation over row vectors (scale applied first).
#include <cmath>

#include "platform/ui/animation/internal/transform_parts.h"

namespace platform::ui {

std::optional<TransformParts> TransformParts::of(const Transform3D& t) {
  // Only the x-y plane with a plain z scale and translation takes apart this way.
  if (t.m13 != 0 || t.m23 != 0 || t.m31 != 0 || t.m32 != 0 || t.m14 != 0 || t.m24 != 0 || t.m34 != 0 ||
      t.m44 != 1)
    return std::nullopt;
  TransformParts parts;
  parts.scaleX = std::hypot(t.m11, t.m12);
  if (!(parts.scaleX > 0) || !std::isfinite(parts.scaleX)) return std::nullopt;
  parts.angle = std::atan2(t.m12, t.m11);
  double c = std::cos(parts.angle), s = std::sin(parts.angle);
  parts.scaleY = -t.m21 * s + t.m22 * c;
  double skewed = t.m21 * c + t.m22 * s;  // scaleY × skew
  if (parts.scaleY != 0) parts.skew = skewed / parts.scaleY;
  else if (skewed != 0) return std::nullopt;
  parts.scaleZ = t.m33;
  parts.translateX = t.m41;
  parts.translateY = t.m42;
  parts.translateZ = t.m43;
  return parts;
}

Transform3D TransformParts::transform() const {
  double c = std::cos(angle), s = std::sin(angle);
  Transform3D t;
  t.m11 = scaleX * c;
  t.m12 = scaleX * s;
  t.m21 = scaleY * (skew * c - s);
  t.m22 = scaleY * (skew * s + c);
  t.m33 = scaleZ;
  t.m41 = translateX;
  t.m42 = translateY;
  t.m43 = translateZ;
  return t;
}

}  // namespace platform::ui
