/*
 * Tests a driver that holds a container's timing paused so a view animation on its child can be
 * scrubbed by fraction and then finished or cancelled under a chosen completion curve and speed.
 * The child takes its timing from the container, so the driver moves it only through that
 * container. Each test starts the animation under the driver, scrubs with update, sets the
 * completion curve or speed, calls finish or cancel, and then advances the manual clock so the run
 * can complete.
 */
#include <gtest/gtest.h>

#include "platform/ui/animation/interactive_animation_driver.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/view_animation.h"

namespace platform::ui {
namespace {

using testing::ManualClockTest;
using testing::TestLayer;

class InteractiveDriver : public ManualClockTest {
 protected:
  // The child reads its time from the container, so pausing or scrubbing the container moves the
  // child's animations.
  InteractiveDriver() { child.setParent(&container); }
  // A 1 s linear fade of the child to 0, started under the driver.
  void startFade(InteractiveAnimationDriver& driver) {
    // The fade is created inside the block given to start, so it begins already held by the paused
    // container.
    driver.start([&] {
      ViewAnimation::animate(1, 0, view_animation_option::kCurveLinear, [&] { child.setOpacity(0); },
                             [&](bool finished) { completions.push_back(finished); });
    });
  }
  // Both layers are view-backed, so setOpacity animates only inside a view animation block, never
  // implicitly.
  TestLayer container{true};
  TestLayer child{true};
  std::vector<bool> completions;
};

TEST_F(InteractiveDriver, ScrubbingShowsTheFractionAndFinishingRunsOnToTheEnd) {
  InteractiveAnimationDriver driver(container, 1);
  startFade(driver);
  clock().advance(3);  // paused: time passing changes nothing
  EXPECT_EQ(child.presentedOpacity(), 1);
  // A linear fade from 1 to 0 at fraction 0.4 shows 1 - 0.4 = 0.6.
  driver.update(0.4);
  EXPECT_NEAR(child.presentedOpacity(), 0.6, 1e-9);
  driver.update(7);  // clamped
  EXPECT_NEAR(driver.percentComplete(), 1, 1e-12);
  // The run is scrubbed back to halfway before it is finished.
  driver.update(0.5);

  bool done = false;
  driver.setCompletionCurve(TimingFunction::linear());
  driver.finish([&] { done = true; });
  // Starting from fraction 0.5, a linear curve with a 1 s duration reaches 0.75 after 0.25 s, so
  // the opacity shown is 0.25.
  clock().advance(0.25);
  EXPECT_NEAR(child.presentedOpacity(), 0.25, 1e-9);
  EXPECT_TRUE(completions.empty());
  // Two extra frame intervals give the end of the run and its completions a frame in which to be
  // delivered.
  clock().advance(0.25 + 2 * clock().frameInterval());
  EXPECT_TRUE(done);
  EXPECT_EQ(completions, (std::vector<bool>{true}));
  EXPECT_EQ(container.speed(), 1);  // the container has its own time again
  EXPECT_EQ(child.presentedOpacity(), 0);
}

TEST_F(InteractiveDriver, CancellingRunsBackAndRemovesTheAnimationsCutShort) {
  InteractiveAnimationDriver driver(container, 1);
  startFade(driver);
  driver.update(0.6);
  // Going from 0.6 back to 0 at twice the speed takes 0.6 / 2 = 0.3 s, so after 0.15 s the
  // fraction is 0.3 and the opacity 0.7.
  driver.setCompletionSpeed(2);  // back in 0.3 s
  driver.setCompletionCurve(TimingFunction::linear());
  driver.cancel();
  clock().advance(0.15);
  EXPECT_NEAR(child.presentedOpacity(), 0.7, 1e-9);
  EXPECT_TRUE(driver.isRunning());
  clock().advance(0.15 + 2 * clock().frameInterval());
  EXPECT_FALSE(driver.isRunning());
  EXPECT_EQ(completions, (std::vector<bool>{false}));
  EXPECT_FALSE(child.hasAnimations());
  EXPECT_EQ(child.presentedOpacity(), 0);  // the model value the block set; undoing it is the caller's
  // Animations added later run in real time again.
  child.setOpacity(1);
  ViewAnimation::animate(1, 0, view_animation_option::kCurveLinear, [&] { child.setOpacity(0); });
  clock().advance(0.5);
  EXPECT_NEAR(child.presentedOpacity(), 0.5, 1e-9);
}

TEST_F(InteractiveDriver, AContainerThatGoesAwayEndsTheRunWithoutTouchingIt) {
  auto doomed = std::make_unique<TestLayer>(true);
  bool done = false;
  {
    InteractiveAnimationDriver driver(*doomed, 1);
    driver.start({});
    driver.update(0.5);
    driver.finish([&] { done = true; });
    // The container is destroyed while finish is still running, and the driver outlives it.
    doomed.reset();
    clock().advance(0.1);
    EXPECT_TRUE(done);
  }
}

}  // namespace
}  // namespace platform::ui
