// Key-frame animations and springs: how the fraction of the duration becomes a value.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/animation/animation.h"

namespace platform::ui {
namespace {

bool isPaced(CalculationMode mode) { return mode == CalculationMode::Paced || mode == CalculationMode::CubicPaced; }
bool isCubic(CalculationMode mode) { return mode == CalculationMode::Cubic || mode == CalculationMode::CubicPaced; }

// Points sampled per interval of a cubic curve to measure its length for even pacing.
constexpr int kPacingSamplesPerInterval = 32;

}  // namespace

std::vector<double> KeyframeAnimation::effectiveKeyTimes() const {
  std::size_t count = values_.size();
  std::vector<double> times(count, 0.0);
  if (count < 2) return times;
  if (isPaced(mode_)) {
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

AnimatableValue KeyframeAnimation::cubicValueAt(const std::vector<double>& times, double t) const {
  const std::size_t last = values_.size() - 1;
  if (t <= times.front()) return values_.front();
  if (t >= times.back()) return values_.back();
  std::size_t i = std::upper_bound(times.begin(), times.end(), t) - times.begin() - 1;
  const double span = times[i + 1] - times[i];
  if (!(span > 0)) return values_[i + 1];
  const double u = (t - times[i]) / span;

  // Hermite basis over the interval, with each end's tangent the slope between its neighbours (a
  // first or last key frame stands in for its missing neighbour, one interval further out).
  const double before = i > 0 ? times[i - 1] : times[i] - span;
  const double after = i + 1 < last ? times[i + 2] : times[i + 1] + span;
  const double a = span / (times[i + 1] - before);
  const double b = span / (after - times[i]);
  const double u2 = u * u, u3 = u2 * u;
  const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  const std::array<WeightedValue, 4> terms{{
      {&values_[i > 0 ? i - 1 : i], -a * h10},
      {&values_[i], h00 - b * h11},
      {&values_[i + 1], h01 + a * h10},
      {&values_[i + 1 < last ? i + 2 : i + 1], b * h11},
  }};
  if (auto value = weightedSum(terms)) return *std::move(value);
  return interpolate(values_[i], values_[i + 1], u);
}

double KeyframeAnimation::pacedTimeOnCubic(const std::vector<double>& times, double fraction) const {
  // The curve's length measured along short chords, then the time at which the wanted part of it
  // is covered, between the two samples that hold it.
  const std::size_t samples = (values_.size() - 1) * kPacingSamplesPerInterval;
  std::vector<double> at(samples + 1), covered(samples + 1, 0.0);
  for (std::size_t k = 0; k <= samples; ++k)
    at[k] = times.front() + (times.back() - times.front()) * double(k) / double(samples);
  AnimatableValue previous = cubicValueAt(times, at[0]);
  for (std::size_t k = 1; k <= samples; ++k) {
    AnimatableValue next = cubicValueAt(times, at[k]);
    covered[k] = covered[k - 1] + distance(previous, next);
    previous = std::move(next);
  }
  if (!(covered.back() > 0)) return times.front() + (times.back() - times.front()) * fraction;
  const double wanted = std::clamp(fraction, 0.0, 1.0) * covered.back();
  std::size_t k = std::lower_bound(covered.begin(), covered.end(), wanted) - covered.begin();
  if (k == 0) return at[0];
  const double step = covered[k] - covered[k - 1];
  return at[k - 1] + (at[k] - at[k - 1]) * (step > 0 ? (wanted - covered[k - 1]) / step : 0);
}

std::optional<AnimatableValue> KeyframeAnimation::valueAt(double fraction, const AnimatableValue&) const {
  if (values_.empty()) return std::nullopt;
  auto times = effectiveKeyTimes();
  std::size_t last = values_.size() - 1;
  if (mode_ == CalculationMode::CubicPaced && last > 0) return cubicValueAt(times, pacedTimeOnCubic(times, fraction));
  // The interval [times[i], times[i + 1]) that holds the fraction.
  std::size_t i = std::upper_bound(times.begin(), times.end(), fraction) - times.begin();
  if (i == 0) return values_.front();
  if (i > last) return values_.back();
  --i;
  if (mode_ == CalculationMode::Discrete) return values_[i];
  double span = times[i + 1] - times[i];
  double local = span > 0 ? (fraction - times[i]) / span : 1.0;
  if (i < timingFunctions_.size()) local = timingFunctions_[i].evaluate(local);
  if (isCubic(mode_)) return cubicValueAt(times, times[i] + span * local);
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
