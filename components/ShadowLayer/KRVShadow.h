// An older shadow layer that wraps a PVXShadowLayer as its only sublayer and passes the shadow's
// settings on to it. Kept for callers of the older interface; new code uses PVXShadowLayer.
//
// Main thread only. The layer owns its shadow layer.
#pragma once

#include <memory>
#include <optional>

#include "components/ShadowLayer/PVXShadowLayer.h"

class KRVShadow : public platform::ui::Layer {
 public:
  // The six values of an elevation's metrics, in the order top radius, top offset, top opacity,
  // bottom radius, bottom offset, bottom opacity.
  struct Metrics {
    double topShadowRadius;
    platform::ui::Size topShadowOffset;
    float topShadowOpacity;
    double bottomShadowRadius;
    platform::ui::Size bottomShadowOffset;
    float bottomShadowOpacity;
  };

  KRVShadow();

  // Its own bounds, and the same rectangle for the shadow layer.
  void setBounds(platform::ui::Rect bounds);
  // Passed to the shadow layer only.
  void setShadowPath(std::optional<platform::ui::Path> path) { pavexShadowLayer_->setShadowPath(std::move(path)); }
  void setShadowColor(std::optional<platform::ui::Color> color) { pavexShadowLayer_->setShadowColor(color); }
  void setShouldRasterize(bool rasterize) { pavexShadowLayer_->setShouldRasterize(rasterize); }

  bool applyShadowMask() const { return applyShadowMask_; }
  // Stores the flag and sets the shadow layer's shadowMaskEnabled.
  void setApplyShadowMask(bool apply);

  double elevation() const { return elevation_; }
  void setElevation(double elevation);
  // The duration is not used: the shadow follows the enclosing transaction's, as setElevation does.
  void setElevation(double elevation, double animationDuration);

  static Metrics shadowMetricsWithElevation(double elevation);

  const std::shared_ptr<PVXShadowLayer>& pavexShadowLayer() const { return pavexShadowLayer_; }

 private:
  bool applyShadowMask_ = false;
  double elevation_ = 0;
  std::shared_ptr<PVXShadowLayer> pavexShadowLayer_;
};
