// The two shadows of an elevation: an ambient (top) shadow centred under the shape and a key
// (bottom) shadow offset downwards, each with its blur radius, offset and opacity.
//
// Immutable values; any thread. The shared empty metrics are made once, behind a once-guard.
#pragma once

#include <memory>

#include "platform/ui/geometry/geometry.h"

class PVXShadowMetrics {
 public:
  // The shared empty metrics for an elevation at or below 0, else new metrics of that elevation.
  static std::shared_ptr<const PVXShadowMetrics> metricsWithElevation(double elevation);
  // Radii, offsets and opacities all 0; one instance for the process.
  static std::shared_ptr<const PVXShadowMetrics> emptyShadowMetrics();

  // The metrics of an elevation above 0 (at or below 0 the formulas give small negative radii:
  // callers go through metricsWithElevation).
  explicit PVXShadowMetrics(double elevation);

  // The linear formulas of the blur radii and the key shadow's vertical offset.
  static double ambientShadowBlur(double elevation);
  static double keyShadowBlur(double elevation);
  static double keyShadowYOff(double elevation);

  double topShadowRadius() const { return topShadowRadius_; }
  platform::ui::Size topShadowOffset() const { return topShadowOffset_; }
  float topShadowOpacity() const { return topShadowOpacity_; }
  double bottomShadowRadius() const { return bottomShadowRadius_; }
  platform::ui::Size bottomShadowOffset() const { return bottomShadowOffset_; }
  float bottomShadowOpacity() const { return bottomShadowOpacity_; }

 private:
  PVXShadowMetrics() = default;

  double topShadowRadius_ = 0;
  platform::ui::Size topShadowOffset_;
  float topShadowOpacity_ = 0;
  double bottomShadowRadius_ = 0;
  platform::ui::Size bottomShadowOffset_;
  float bottomShadowOpacity_ = 0;
};
