// Key-frame animations and springs: how the fraction of the duration becomes a value.
#include <algorithm>
#include <cmath>

#include "platform/ui/animation/animation.h"

namespace platform::ui {

std::vector<double> KeyframeAnimation::effectiveKeyTimes() const {
  std::size_t count = values_.size();
  std::vector<double> times(count, 0.0);
  if (count < 2) return times;
  if (mode_ == CalculationMode::Paced) {
    double total = 0;
    for (std::size_t i = 1; i < count; ++i) times[i] = total += distance(values_[i - 1], values_[i]);
    if (total > 0) {
      for (auto& time : times) time /= total;
      return times;
    }
  } else if (keyTimes_.size() == count && std::is_sorted(keyTimes_.begin(), keyTimes_.end()) &&
             keyTimes_.front() >= 0 && keyTimes_.back() <= 1) {
    return keyTimes_;
  }
  for (std::size_t i = 0; i < count; ++i) times[i] = double(i) / double(count - 1);
  return times;
}

std::optional<AnimatableValue> KeyframeAnimation::valueAt(double fraction, const AnimatableValue&) const {
  if (values_.empty()) return std::nullopt;
  auto times = effectiveKeyTimes();
  std::size_t last = values_.size() - 1;
  // The interval [times[i], times[i + 1]) that holds the fraction.
  std::size_t i = std::upper_bound(times.begin(), times.end(), fraction) - times.begin();
  if (i == 0) return values_.front();
  if (i > last) return values_.back();
  --i;
  if (mode_ == CalculationMode::Discrete) return values_[i];
  double span = times[i + 1] - times[i];
  double local = span > 0 ? (fraction - times[i]) / span : 1.0;
  if (i < timingFunctions_.size()) local = timingFunctions_[i].evaluate(local);
  return interpolate(values_[i], values_[i + 1], local);
}

double SpringAnimation::springProgress(double fraction) const {
  if (fraction >= 1 || !(duration() > 0)) return 1;
  if (!(fraction > 0)) return 0;
  double zeta = std::clamp(dampingRatio_, 0.01, 1.0);
  // Tuned so that what is left of the motion at the end of the duration is about 0.1 % (e^-x (1+x)
  // = 0.001 for x ≈ 9.23), which the end then snaps away.
  double omega = 9.23 / (zeta * duration());
  double t = fraction * duration();
  double v = initialVelocity_;
  double remaining;
  if (zeta > 0.999) {
    remaining = std::exp(-omega * t) * (1 + (omega - v) * t);
  } else {
    double damped = omega * std::sqrt(1 - zeta * zeta);
    remaining = std::exp(-zeta * omega * t) *
                (std::cos(damped * t) + (zeta * omega - v) / damped * std::sin(damped * t));
  }
  return 1 - remaining;
}

std::optional<double> SpringAnimation::fractionAt(double time) const {
  auto own = localTime(time);
  if (!own) return std::nullopt;
  return springProgress(duration() > 0 ? *own / duration() : 1.0);
}

}  // namespace platform::ui
