// Animation pacing: cubic Bézier timing functions from (0, 0) to (1, 1), with the named curves.
//
// A timing function maps the fraction of an animation's duration that has passed to the fraction of
// its change that shows. Values are immutable and cheap to copy; any thread.
#pragma once

#include <array>
#include <string_view>

namespace platform::ui {

class TimingFunction {
 public:
  enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

  // The curve with control points (x1, y1) and (x2, y2); x1 and x2 are clamped to [0, 1] so that the
  // curve stays a function of time.
  TimingFunction(double x1, double y1, double x2, double y2);
  static TimingFunction named(Name name);
  static TimingFunction linear() { return named(Name::Linear); }

  // Control point 0 is (0, 0), 1 and 2 are the ones given, 3 is (1, 1); an index above 3 gives 3.
  std::array<double, 2> controlPoint(unsigned index) const;

  // The curve's value at time fraction `x`; `x` outside [0, 1] is clamped.
  double evaluate(double x) const;

  bool operator==(const TimingFunction&) const = default;

 private:
  double sampleX(double t) const { return ((ax_ * t + bx_) * t + cx_) * t; }
  double sampleY(double t) const { return ((ay_ * t + by_) * t + cy_) * t; }
  double sampleDerivativeX(double t) const { return (3 * ax_ * t + 2 * bx_) * t + cx_; }
  double solveT(double x) const;

  double x1_, y1_, x2_, y2_;
  // Polynomial coefficients of x(t) and y(t), computed once.
  double ax_, bx_, cx_, ay_, by_, cy_;
};

}  // namespace platform::ui
