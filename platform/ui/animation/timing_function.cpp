// Bézier timing: x(t) is solved for t by Newton's method, falling back to bisection where the slope is
// too flat for Newton to converge.
#include "platform/ui/animation/timing_function.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

TimingFunction::TimingFunction(double x1, double y1, double x2, double y2)
    : x1_(std::clamp(x1, 0.0, 1.0)), y1_(y1), x2_(std::clamp(x2, 0.0, 1.0)), y2_(y2) {
  cx_ = 3 * x1_;
  bx_ = 3 * (x2_ - x1_) - cx_;
  ax_ = 1 - cx_ - bx_;
  cy_ = 3 * y1_;
  by_ = 3 * (y2_ - y1_) - cy_;
  ay_ = 1 - cy_ - by_;
}

TimingFunction TimingFunction::named(Name name) {
  switch (name) {
    case Name::Linear: return {0, 0, 1, 1};
    case Name::EaseIn: return {0.42, 0, 1, 1};
    case Name::EaseOut: return {0, 0, 0.58, 1};
    case Name::EaseInEaseOut: return {0.42, 0, 0.58, 1};
    case Name::Default: return {0.25, 0.1, 0.25, 1};
  }
  return {0, 0, 1, 1};
}

std::array<double, 2> TimingFunction::controlPoint(unsigned index) const {
  switch (index) {
    case 0: return {0, 0};
    case 1: return {x1_, y1_};
    case 2: return {x2_, y2_};
    default: return {1, 1};
  }
}

double TimingFunction::solveT(double x) const {
  constexpr double kEpsilon = 1e-7;
  double t = x;
  for (int i = 0; i < 8; ++i) {
    double error = sampleX(t) - x;
    if (std::fabs(error) < kEpsilon) return t;
    double slope = sampleDerivativeX(t);
    if (std::fabs(slope) < 1e-6) break;
    t -= error / slope;
  }
  // x(t) rises monotonically on [0, 1] because the control points' x lie in [0, 1].
  double low = 0, high = 1;
  t = x;
  for (int i = 0; i < 60 && low < high; ++i) {
    double value = sampleX(t);
    if (std::fabs(value - x) < kEpsilon) return t;
    if (value < x) low = t; else high = t;
    t = (low + high) / 2;
  }
  return t;
}

double TimingFunction::evaluate(double x) const {
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  if (x1_ == y1_ && x2_ == y2_) return x;  // a straight line
  return sampleY(solveT(x));
}

}  // namespace platform::ui
