// The stage of the tests that run the kit's navigation controller on screen: a visible 320 × 480
// window on the manual animation clock, screens that log their life cycle, and a finger that pans
// from a screen edge.
#pragma once

#include <memory>

#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/touch/touch_injection.h"
#include "uikit/Navigation/ZANNavigationController.h"
#include "uikit/Navigation/ZANTransitionGestureHorizontalSlide.h"
#include "uikit/Navigation/ZANTransitionHorizontalSlide.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

namespace navigation_test {

using Controllers = std::vector<std::shared_ptr<platform::ui::ViewController>>;

class ShownNavigationTest : public platform::ui::testing::ControllerTest {
 protected:
  void TearDown() override {
    platform::ui::cancelAllTouches();
    for (int i = 0; i < 4; ++i) run(0.5);
    ControllerTest::TearDown();
  }
  // The controller with `root`, shown in the window.
  std::shared_ptr<ZANNavigationController> show(const std::shared_ptr<platform::ui::ViewController>& root) {
    auto nav = ZANNavigationController::make(root, nullptr);
    window->setRootViewController(nav);
    settle();
    return nav;
  }
  // Long enough for any transition and the queued calls after it.
  static void settle() {
    for (int i = 0; i < 3; ++i) run(0.5);
  }
  static double now() { return platform::ui::AnimationClock::shared().now(); }

  // A finger comes down at x = `startX` (y 200), moves 20 points towards `dragged`'s side (the edge
  // pan begins), then to `startX + dragged`, covering its last tenth of a second at `velocity`
  // points per second, and lifts there at once unless `lift` is false.
  void edgePan(double startX, double dragged, double velocity, bool lift = true) {
    const double t = now() + 0.01;
    const double direction = dragged < 0 ? -1 : 1;
    const double endX = startX + dragged;
    platform::ui::TouchSequence pan;
    pan.began(0, {startX, 200}, t)
        .moved(0, {startX + 20 * direction, 200}, t + 0.02)
        .moved(0, {endX - velocity * 0.1, 200}, t + 0.2)
        .moved(0, {endX, 200}, t + 0.3);
    if (lift) pan.ended(0, {endX, 200}, t + 0.3001);
    platform::ui::injectTouches(*window, pan);
  }
  void liftFinger(double x) {
    platform::ui::TouchSequence lift;
    lift.ended(0, {x, 200}, now() + 0.01);
    platform::ui::injectTouches(*window, lift);
  }

  // The edge-pan gesture the transition controller installed for the top screen.
  static std::shared_ptr<ZANTransitionGestureHorizontalSlide> installedEdgePan(const ZANNavigationController& nav) {
    const auto& state = nav.transitionController()->currentState();
    if (!state || state->popGesturesFromTransitionObject().empty()) return nullptr;
    return std::dynamic_pointer_cast<ZANTransitionGestureHorizontalSlide>(state->popGesturesFromTransitionObject().front());
  }
};

}  // namespace navigation_test
