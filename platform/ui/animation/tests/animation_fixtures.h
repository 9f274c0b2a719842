// A small layer with a few animatable properties, a recording animation delegate, and a fixture that
// puts the shared animation clock under the test's hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/animation/animatable.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"

namespace platform::ui::testing {

class TestLayer : public Animatable {
 public:
  explicit TestLayer(bool viewBacked = false) : viewBacked_(viewBacked) {}

  std::optional<AnimatableValue> modelValue(std::string_view property) const override {
    if (property == "opacity") return opacity_;
    if (property == "position") return position_;
    if (property == "bounds") return bounds_;
    if (property == "transform") return transform_;
    if (property == "backgroundColor") return color_;
    return std::nullopt;
  }
  bool animatesImplicitly() const override { return !viewBacked_; }
  const Animatable* timingParent() const override { return parent_; }

  double opacity() const { return opacity_; }
  void setOpacity(double value) { changeAnimatableProperty("opacity", [&] { opacity_ = value; }); }
  void setPosition(Point value) { changeAnimatableProperty("position", [&] { position_ = value; }); }
  void setTransform(const Transform3D& value) { changeAnimatableProperty("transform", [&] { transform_ = value; }); }
  void setParent(const Animatable* parent) { parent_ = parent; }

  double presentedOpacity() const { return std::get<double>(*presentationValue("opacity")); }
  Point presentedPosition() const { return std::get<Point>(*presentationValue("position")); }

 private:
  bool viewBacked_;
  const Animatable* parent_ = nullptr;
  double opacity_ = 1;
  Point position_;
  Rect bounds_{0, 0, 100, 50};
  Transform3D transform_;
  Color color_ = Color::black();
};

class RecordingDelegate : public AnimationDelegate {
 public:
  void animationDidStart(const Animation&) override { events.push_back("start"); }
  void animationDidStop(const Animation&, bool finished) override {
    events.push_back(finished ? "stop finished" : "stop cut short");
  }
  std::vector<std::string> events;
};

class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { clock().useManualTime(1000); }
  void TearDown() override {
    clock().advance(0);  // delivers what the test's layers left behind
    clock().useRealTime();
    LayerAnimations::uninstallChangeHook();  // other tests of this program want bare layers
  }
  static AnimationClock& clock() { return AnimationClock::shared(); }
};

// The cubic Bézier's y at x, found independently of TimingFunction: bisection on the curve's
// parameter.
inline double referenceBezier(double x1, double y1, double x2, double y2, double x) {
  auto component = [](double p1, double p2, double t) {
    double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  double low = 0, high = 1;
  for (int i = 0; i < 200; ++i) {
    double mid = (low + high) / 2;
    (component(x1, x2, mid) < x ? low : high) = mid;
  }
  return component(y1, y2, (low + high) / 2);
}

}  // namespace platform::ui::testing
