// The older shadow layer: a thin wrapper that forwards to its PVXShadowLayer.
#include "components/ShadowLayer/KRVShadow.h"

// The shadow layer is created and added as a sublayer in the constructor, so the forwarding
// setters always have a layer to call.
KRVShadow::KRVShadow() : pavexShadowLayer_(std::make_shared<PVXShadowLayer>()) { addSublayer(pavexShadowLayer_); }

void KRVShadow::setBounds(platform::ui::Rect bounds) {
  Layer::setBounds(bounds);
  pavexShadowLayer_->setBounds(bounds);
}

// The stored flag is what applyShadowMask() returns; the shadow layer receives it through
// setShadowMaskEnabled.
void KRVShadow::setApplyShadowMask(bool apply) {
  applyShadowMask_ = apply;
  pavexShadowLayer_->setShadowMaskEnabled(apply);
}

void KRVShadow::setElevation(double elevation) {
  elevation_ = elevation;
  pavexShadowLayer_->setElevation(elevation);
}

// The duration is dropped, and the call behaves like the one-argument overload.
void KRVShadow::setElevation(double elevation, double) { setElevation(elevation); }

// Copies the six values of the metrics into Metrics, in the order of its fields.
KRVShadow::Metrics KRVShadow::shadowMetricsWithElevation(double elevation) {
  const auto m = PVXShadowMetrics::metricsWithElevation(elevation);
  return {m->topShadowRadius(),    m->topShadowOffset(),    m->topShadowOpacity(),
          m->bottomShadowRadius(), m->bottomShadowOffset(), m->bottomShadowOpacity()};
}
