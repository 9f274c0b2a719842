// A 2-D transform taken apart into scale, skew, rotation and translation, and put back together,
// for interpolating transforms and reading or setting one part of a transform.
#pragma once

#include <optional>

#include "platform/ui/geometry/transform3d.h"

namespace platform::ui {

struct TransformParts {
  double scaleX = 1, scaleY = 1, scaleZ = 1;
  double skew = 0;   // x' = x + skew × y, applied after the scale
  double angle = 0;  // rotation about z, radians
  double translateX = 0, translateY = 0, translateZ = 0;

  // Nothing when the transform is not a plane transform or has no x scale to take apart.
  static std::optional<TransformParts> of(const Transform3D& t);
  Transform3D transform() const;
};

}  // namespace platform::ui
