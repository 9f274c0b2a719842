// Deceleration and bounce of one scroll axis; see internal/scroll_physics.h.
#include "platform/ui/scroll/internal/scroll_physics.h"

#include <algorithm>
#include <cmath>

namespace platform::ui::detail {
namespace {

// The spring's stiffness as an angular frequency (1/s): about 0.4 s to settle from a bounce.
constexpr double kSpringFrequency = 12;
// A motion ends once it is this close to its resting offset (points) and, for the spring, slower
// than kRestSpeed (points per second).
constexpr double kRestDistance = 0.5;
constexpr double kRestSpeed = 10;

}  // namespace

double rubberBand(double excess, double dimension) {
  if (dimension <= 0) return 0;
  double sign = excess < 0 ? -1 : 1;
  double x = std::abs(excess);
  return sign * (1 - 1 / (x * 0.55 / dimension + 1)) * dimension;
}

double projectedOffset(double offset, double velocity, double rate) {
  double lnRate = std::log(std::clamp(rate, 0.5, 0.9999));
  // offset(t) = target - (target - offset) * rate^t, t in ms; its velocity at 0 is the release one.
  return offset + (velocity / 1000) / -lnRate;
}

AxisMotion::AxisMotion(double time, double offset, double velocity, double target, double minimum, double maximum,
                       double rate, bool bounces)
    : start_(time), from_(offset), target_(target), minimum_(minimum), maximum_(std::max(minimum, maximum)),
      lnRate_(std::log(std::clamp(rate, 0.5, 0.9999))), offset_(offset), bounces_(bounces), finished_(false) {
  if (!bounces_) target_ = std::clamp(target_, minimum_, maximum_);
  bool outside = offset < minimum_ || offset > maximum_;
  if (outside && bounces_) {
    // Released past an edge: the spring takes it back whatever the projection said.
    startSpring(time, offset, velocity);
  } else if (std::abs(target_ - offset) < kRestDistance) {
    offset_ = target_;
    finished_ = true;
  }
}

AxisMotion AxisMotion::still(double offset) {
  AxisMotion motion;
  motion.offset_ = motion.target_ = offset;
  return motion;
}

void AxisMotion::startSpring(double time, double offset, double velocity) {
  phase_ = Phase::Spring;
  start_ = time;
  from_ = offset;
  velocity0_ = velocity;
  target_ = std::clamp(offset, minimum_, maximum_);
  finished_ = false;
}

double AxisMotion::restingOffset() const {
  if (phase_ == Phase::Spring || !bounces_) return target_;
  return std::clamp(target_, minimum_, maximum_);
}

double AxisMotion::step(double time) {
  if (finished_) return offset_;
  double t = std::max(0.0, time - start_);
  if (phase_ == Phase::Decay) {
    double factor = std::exp(lnRate_ * t * 1000);
    offset_ = target_ - (target_ - from_) * factor;
    if (bounces_ && (offset_ < minimum_ || offset_ > maximum_)) {
      // Past an edge: from here a spring brings it back, starting with the decay's velocity.
      double velocity = (target_ - from_) * -lnRate_ * 1000 * factor;
      startSpring(time, offset_, velocity);
      return offset_;
    }
    if (std::abs(target_ - offset_) < kRestDistance) {
      offset_ = target_;
      finished_ = true;
    }
    return offset_;
  }
  // Critically damped: x(t) = (x0 + (v0 + w x0) t) e^(-w t), around the edge.
  double w = kSpringFrequency;
  double x0 = from_ - target_;
  double e = std::exp(-w * t);
  double x = (x0 + (velocity0_ + w * x0) * t) * e;
  double v = ((velocity0_ + w * x0) - w * (x0 + (velocity0_ + w * x0) * t)) * e;
  offset_ = target_ + x;
  if (std::abs(x) < kRestDistance && std::abs(v) < kRestSpeed) {
    offset_ = target_;
    finished_ = true;
  }
  return offset_;
}

}  // namespace platform::ui::detail
