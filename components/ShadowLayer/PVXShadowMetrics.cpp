// Shadow metrics of an elevation. The coefficients are single-precision values widened to double,
// so that the radii and offsets match the kit's figures to the last digit.
#include "components/ShadowLayer/PVXShadowMetrics.h"

namespace {
constexpr double kAmbientBlurSlope = double(0.889544f);
constexpr double kAmbientBlurIntercept = double(0.003701f);
constexpr double kKeyBlurSlope = double(0.66692f);
constexpr double kKeyBlurIntercept = double(0.001648f);
constexpr double kKeyOffsetSlope = double(1.23118f);
constexpr double kKeyOffsetIntercept = double(0.03933f);
constexpr float kAmbientOpacity = 0.08f;
constexpr float kKeyOpacity = 0.26f;
}  // namespace

std::shared_ptr<const PVXShadowMetrics> PVXShadowMetrics::metricsWithElevation(double elevation) {
  if (elevation <= 0) return emptyShadowMetrics();
  return std::make_shared<const PVXShadowMetrics>(elevation);
}

std::shared_ptr<const PVXShadowMetrics> PVXShadowMetrics::emptyShadowMetrics() {
  // A function-local static is the once-guard.
  static const std::shared_ptr<const PVXShadowMetrics> empty(new PVXShadowMetrics());
  return empty;
}

PVXShadowMetrics::PVXShadowMetrics(double elevation)
    : topShadowRadius_(ambientShadowBlur(elevation)),
      topShadowOffset_{0, 0},
      topShadowOpacity_(kAmbientOpacity),
      bottomShadowRadius_(keyShadowBlur(elevation)),
      bottomShadowOffset_{0, keyShadowYOff(elevation)},
      bottomShadowOpacity_(kKeyOpacity) {}

double PVXShadowMetrics::ambientShadowBlur(double elevation) {
  return kAmbientBlurSlope * elevation - kAmbientBlurIntercept;
}

double PVXShadowMetrics::keyShadowBlur(double elevation) { return kKeyBlurSlope * elevation - kKeyBlurIntercept; }

double PVXShadowMetrics::keyShadowYOff(double elevation) {
  return kKeyOffsetSlope * elevation - kKeyOffsetIntercept;
}
