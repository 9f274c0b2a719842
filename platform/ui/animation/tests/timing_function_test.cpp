/*
 * Tests TimingFunction's named control points, compares evaluate against the fixture's bisection
 * of the same Bézier curve, and checks how times outside [0, 1] and out-of-range control x values
 * are clamped.
 */
#include <gtest/gtest.h>

#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/timing_function.h"

namespace platform::ui {
namespace {

using Name = TimingFunction::Name;

TEST(TimingFunction, NamedCurvesHaveTheirControlPoints) {
  struct Case {
    Name name;
    double x1, y1, x2, y2;
  };
  const Case cases[] = {
      {Name::Linear, 0, 0, 1, 1},         {Name::EaseIn, 0.42, 0, 1, 1},
      {Name::EaseOut, 0, 0, 0.58, 1},     {Name::EaseInEaseOut, 0.42, 0, 0.58, 1},
      {Name::Default, 0.25, 0.1, 0.25, 1},
  };
  for (auto& c : cases) {
    auto function = TimingFunction::named(c.name);
    // The first and last control points are always the fixed ends (0, 0) and (1, 1).
    EXPECT_EQ(function.controlPoint(0), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(function.controlPoint(1), (std::array<double, 2>{c.x1, c.y1}));
    EXPECT_EQ(function.controlPoint(2), (std::array<double, 2>{c.x2, c.y2}));
    EXPECT_EQ(function.controlPoint(3), (std::array<double, 2>{1, 1}));
  }
}

TEST(TimingFunction, FollowsTheBezierCurveAcrossItsRange) {
  const TimingFunction functions[] = {TimingFunction::named(Name::EaseInEaseOut), TimingFunction::named(Name::Default),
                                      TimingFunction(0.4, 0, 0.2, 1), TimingFunction(0, 0, 0.2, 1),
                                      TimingFunction(0.4, 0, 1, 1),
                                      // flat ends, where Newton's method alone does not converge
                                      TimingFunction(1, 0, 1, 0), TimingFunction(0.68, -0.55, 0.27, 1.55)};
  for (auto& function : functions) {
    auto p1 = function.controlPoint(1), p2 = function.controlPoint(2);
    // The bound is 1.0001 so that x = 1 is still sampled when twenty additions of 0.05 overshoot
    // it slightly.
    for (double x = 0; x <= 1.0001; x += 0.05)
      EXPECT_NEAR(function.evaluate(x), testing::referenceBezier(p1[0], p1[1], p2[0], p2[1], x), 1e-5)
          << "x " << x << " control " << p1[0] << "," << p1[1] << " " << p2[0] << "," << p2[1];
  }
}

TEST(TimingFunction, ClampsTimeOutsideTheUnitRange) {
  auto function = TimingFunction::named(Name::EaseIn);
  EXPECT_EQ(function.evaluate(-1), 0);
  EXPECT_EQ(function.evaluate(2), 1);
  // A NaN time gives 0, like a time below the range.
  EXPECT_EQ(function.evaluate(std::nan("")), 0);
  // Control points' x outside [0, 1] would fold the curve back in time: they are clamped.
  EXPECT_EQ(TimingFunction(-0.5, 0, 1.5, 1).controlPoint(1)[0], 0);
  EXPECT_EQ(TimingFunction(-0.5, 0, 1.5, 1).controlPoint(2)[0], 1);
}

}  // namespace
}  // namespace platform::ui
