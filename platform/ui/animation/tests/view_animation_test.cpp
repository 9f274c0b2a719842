/*
 * Exercises view animation blocks, springs, key frames, cross-dissolve transitions and the
 * animation clock. ManualClockTest drives a manual clock, so each presented value is read at a
 * known time and can be compared with a value worked out by hand. Each test changes model values
 * inside a block, advances the clock, then checks presented values and completion calls. The last
 * two tests use the shared AnimationClock directly: one switches it to real time and runs the main
 * loop, the other uses manual time and ends by switching back to real time.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"

namespace platform::ui {
namespace {

using testing::ManualClockTest;
using testing::TestLayer;
namespace option = view_animation_option;

class ViewAnimationTest : public ManualClockTest {
 protected:
  TestLayer layer{/*viewBacked=*/true};
};

TEST_F(ViewAnimationTest, ChangesSetTheModelAtOnceAndThePresentationFollowsTheCurve) {
  std::vector<bool> completions;
  // Duration 1 s and delay 0.5 s, so the animation runs from 0.5 s to 1.5 s while the model
  // already holds 0.
  ViewAnimation::animate(
      1, 0.5, option::kCurveEaseIn, [&] { layer.setOpacity(0); }, [&](bool finished) { completions.push_back(finished); });
  EXPECT_EQ(layer.opacity(), 0);
  clock().advance(0.25);
  EXPECT_EQ(layer.presentedOpacity(), 1);  // the delay shows the old value
  clock().advance(0.75);                   // 0.5 s into the animation
  // The clock is at 1.0 s, 0.5 s past the delay, so half the duration has passed; the ease-in
  // curve (0.42, 0, 1, 1) maps that 0.5 to the eased fraction, and opacity falls from 1 by that
  // much.
  EXPECT_NEAR(layer.presentedOpacity(), 1 - testing::referenceBezier(0.42, 0, 1, 1, 0.5), 1e-6);
  EXPECT_TRUE(completions.empty());
  // This reaches the 1.5 s end, plus one frame so that a frame past the end runs the completion.
  clock().advance(0.5 + clock().frameInterval());
  EXPECT_EQ(completions, (std::vector<bool>{true}));
  EXPECT_EQ(layer.presentedOpacity(), 0);
}

TEST_F(ViewAnimationTest, AViewAnimationBlocksUserInteractionUnlessItsOptionsAllowIt) {
  // Options 0 block interaction while the block runs; kAllowUserInteraction lets it through.
  for (auto options : {ViewAnimationOptions{0}, option::kAllowUserInteraction}) {
    TestLayer view(true);
    ViewAnimation::animate(0.5, 0, options, [&] { view.setOpacity(0); });
    EXPECT_EQ(view.blocksUserInteraction(), options == 0) << options;
    clock().advance(0.5 + clock().frameInterval());
    EXPECT_FALSE(view.blocksUserInteraction());  // over
  }
  // A plain layer changed outside any block.
  TestLayer layer;
  layer.setOpacity(0);  // an implicit action is no view animation
  EXPECT_FALSE(layer.blocksUserInteraction());
}

TEST_F(ViewAnimationTest, AnEnclosingTransactionsTimingFunctionReplacesTheCurve) {
  Transaction::begin();
  Transaction::setAnimationTimingFunction(TimingFunction(0.4, 0, 0.2, 1));
  // Asks for a linear curve, but the open transaction's timing function is used instead.
  ViewAnimation::animate(1, 0, option::kCurveLinear, [&] { layer.setOpacity(0); });
  Transaction::commit();
  clock().advance(0.3);
  // 0.3 s into a 1 s animation is time fraction 0.3, fed through the transaction's curve rather
  // than the linear one.
  EXPECT_NEAR(layer.presentedOpacity(), 1 - testing::referenceBezier(0.4, 0, 0.2, 1, 0.3), 1e-6);
}

TEST_F(ViewAnimationTest, BeginFromCurrentStateStartsFromWhatShows) {
  struct Case {
    ViewAnimationOptions options;
    double halfway;  // of the second animation, 1 s long, to opacity 1
  };
  // With the option, the second animation starts from the 0.5 that shows, so halfway it shows 0.5
  // + 0.5 × (1 − 0.5) = 0.75; without it, it runs from 0 and shows 0.5.
  for (auto c : {Case{0, 0.5}, Case{option::kBeginFromCurrentState, 0.75}}) {
    TestLayer view(true);
    std::vector<bool> first;
    ViewAnimation::animate(1, 0, option::kCurveLinear, [&] { view.setOpacity(0); },
                           [&](bool finished) { first.push_back(finished); });
    clock().advance(0.5);  // shows 0.5
    ViewAnimation::animate(1, 0, c.options | option::kCurveLinear, [&] { view.setOpacity(1); });
    clock().advance(0.5);
    // Without the option the new animation starts from the old model value (0).
    EXPECT_NEAR(view.presentedOpacity(), c.halfway, 1e-9) << c.options;
    EXPECT_EQ(first, (std::vector<bool>{false}));  // the first was replaced before its end
  }
}

TEST_F(ViewAnimationTest, ASpringSettlesOnItsValueAndReportsFinished) {
  std::vector<bool> completions;
  // Starts at the start value, so the check below shows the spring never dips under it.
  double lowest = 1;
  ViewAnimation::animateWithSpring(
      1, 0, 0.3, 0, 0, [&] { layer.setPosition({100, 0}); }, [&](bool finished) { completions.push_back(finished); });
  double highest = 0;
  for (int frame = 0; frame < 60; ++frame) {
    clock().advance(clock().frameInterval());
    highest = std::max(highest, layer.presentedPosition().x);
    lowest = std::min(lowest, layer.presentedPosition().x);
  }
  EXPECT_GT(highest, 100);  // an under-damped spring overshoots
  EXPECT_GE(lowest, 0);
  // By now the spring has settled exactly on 100 and reported finished.
  clock().advance(0.1);
  EXPECT_EQ(layer.presentedPosition().x, 100);
  EXPECT_EQ(completions, (std::vector<bool>{true}));
}

TEST_F(ViewAnimationTest, ACriticallyDampedSpringWithVelocityNeverOvershoots) {
  // Tested on its own, outside any block, through springProgress of a time fraction.
  SpringAnimation spring("opacity");
  spring.setDuration(1);
  spring.setDampingRatio(1);
  spring.setInitialVelocity(2);
  double previous = 0;
  for (double f = 0.01; f <= 1; f += 0.01) {
    double progress = spring.springProgress(f);
    // The progress must never fall back or pass 1; 1e-12 allows for rounding.
    EXPECT_GE(progress, previous - 1e-12);
    EXPECT_LE(progress, 1 + 1e-12);
    previous = progress;
  }
  EXPECT_GT(spring.springProgress(0.05), 0.05);  // the initial velocity pushes it ahead
  EXPECT_GT(spring.springProgress(0.99), 0.99);  // settled by the end
}

TEST_F(ViewAnimationTest, KeyframesTakeTheirPartOfTheDuration) {
  // Key frame one moves x from 0 to 40 over the first quarter; key frame two moves it from 40 to
  // 100 over the second half.
  ViewAnimation::animateKeyframes(1, 0, 0, [&] {
    ViewAnimation::addKeyframe(0, 0.25, [&] { layer.setPosition({40, 0}); });
    ViewAnimation::addKeyframe(0.5, 0.5, [&] { layer.setPosition({100, 0}); });
    layer.setOpacity(0);  // outside a key frame: the whole duration
  });
  struct Sample {
    double at, x, opacity;
  };
  double elapsed = 0;
  // The samples are linear in time. At 0.125 s, x is 20 (half of 40) and opacity 0.875. Between
  // the key frames, at 0.4 s, x holds 40. At 0.75 s, halfway through key frame two, x is 40 + 0.5
  // × 60 = 70.
  for (auto s : {Sample{0.125, 20, 0.875}, Sample{0.25, 40, 0.75}, Sample{0.4, 40, 0.6}, Sample{0.75, 70, 0.25}}) {
    clock().advance(s.at - elapsed);
    elapsed = s.at;
    EXPECT_NEAR(layer.presentedPosition().x, s.x, 1e-9) << s.at;
    EXPECT_NEAR(layer.presentedOpacity(), s.opacity, 1e-9) << s.at;
  }
  // One animation per property, in the order each property was first changed.
  EXPECT_EQ(layer.animationKeys(), (std::vector<std::string>{"position", "opacity"}));
}

TEST_F(ViewAnimationTest, KeyframeOptionsChooseTheCalculationMode) {
  struct Case {
    ViewAnimationOptions options;
    double x;  // a quarter of the way through key frames to 40 (first half) and 100 (second half)
  };
  const Case cases[] = {
      {view_animation_option::kCalculationModeLinear, 20},
      {view_animation_option::kCalculationModeDiscrete, 0},
      {view_animation_option::kCalculationModeCubic, 16.25},
  };
  for (const auto& c : cases) {
    layer.setPosition({0, 0});
    // Lets the previous case's animation end before the next one starts.
    clock().advance(1);
    ViewAnimation::animateKeyframes(1, 0, c.options, [&] {
      ViewAnimation::addKeyframe(0, 0.5, [&] { layer.setPosition({40, 0}); });
      ViewAnimation::addKeyframe(0.5, 0.5, [&] { layer.setPosition({100, 0}); });
    });
    // A quarter of the 1 s duration is halfway through key frame one: linear gives 20, discrete
    // still holds the start value 0, and cubic gives 16.25.
    clock().advance(0.25);
    EXPECT_NEAR(layer.presentedPosition().x, c.x, 1e-9) << c.options;
    clock().advance(1);
  }
}

TEST_F(ViewAnimationTest, PerformWithoutAnimationAndZeroDurationsChangeAtOnce) {
  bool completed = false;
  // Duration 1 s, but the only change is made inside performWithoutAnimation.
  ViewAnimation::animate(1, 0, 0, [&] {
    ViewAnimation::performWithoutAnimation([&] { layer.setOpacity(0.5); });
  }, [&](bool finished) { completed = finished; });
  EXPECT_FALSE(layer.hasAnimations());
  EXPECT_EQ(layer.presentedOpacity(), 0.5);
  // Advancing by zero is enough to run the frame that delivers the completion.
  clock().advance(0);
  EXPECT_TRUE(completed);  // nothing animated: completes at the next frame, finished

  // A zero duration turns the block off, so the change is applied at once.
  ViewAnimation::animate(0, [&] { layer.setOpacity(0.2); });
  EXPECT_FALSE(layer.hasAnimations());

  ViewAnimation::setAnimationsEnabled(false);
  ViewAnimation::animate(1, [&] { layer.setOpacity(0.9); });
  // Turned back on before the check, since the setting is per-thread state that other tests on
  // this thread would see.
  ViewAnimation::setAnimationsEnabled(true);
  EXPECT_FALSE(layer.hasAnimations());
}

TEST_F(ViewAnimationTest, ACrossDissolveShowsItsProgressAndMakesTheChangesAtOnce) {
  bool completed = false;
  // A 0.4 s linear cross-dissolve on the layer itself, without kAllowAnimatedContent.
  ViewAnimation::transition(layer, 0.4, option::kTransitionCrossDissolve | option::kCurveLinear,
                            [&] { layer.setOpacity(0.3); }, [&](bool finished) { completed = finished; });
  EXPECT_EQ(layer.animationKeys(), (std::vector<std::string>{"transition"}));
  clock().advance(0.1);
  // 0.1 s of 0.4 s gives progress 0.25.
  EXPECT_NEAR(*layer.transitionProgress("transition"), 0.25, 1e-9);
  // Without kAllowAnimatedContent the change inside the block is not animated and shows at once.
  EXPECT_EQ(layer.presentedOpacity(), 0.3);
  clock().advance(0.3 + clock().frameInterval());
  EXPECT_TRUE(completed);
  // Once the transition has ended, the layer no longer reports a progress for that key.
  EXPECT_FALSE(layer.transitionProgress("transition"));
}

TEST(AnimationClockRealTime, FramesComeFromTheMainRunLoopUntilNothingNeedsThem) {
  auto& clock = AnimationClock::shared();
  clock.useRealTime();
  std::vector<DisplayFrame> frames;
  // The frame callback keeps each frame it is given; the link is invalidated once three have
  // arrived.
  auto link = clock.addDisplayLink([&](const DisplayFrame& frame) { frames.push_back(frame); });
  ASSERT_TRUE(runMainLoopUntil([&] { return frames.size() >= 3; }));
  EXPECT_GT(frames[1].timestamp, frames[0].timestamp);
  // In real time each frame reports a duration of 1/60 s.
  EXPECT_NEAR(frames[0].duration, 1.0 / 60, 1e-12);
  link->invalidate();

  TestLayer layer;
  bool done = false;
  Transaction::begin();
  // The completion runs once the fade, the transaction's only animation, has ended.
  Transaction::setCompletionBlock([&] { done = true; });
  BasicAnimation fade("opacity");
  fade.setFromValue(0.0);
  fade.setDuration(0.05);
  layer.addAnimation(fade);
  Transaction::commit();
  EXPECT_TRUE(runMainLoopUntil([&] { return done; }));
  // Transaction::begin installed the change hook; removing it here keeps it from staying installed
  // after this test.
  LayerAnimations::uninstallChangeHook();
}

TEST(AnimationClockManual, DisplayLinksGetEveryFrameUntilPausedOrInvalidated) {
  auto& clock = AnimationClock::shared();
  // Manual time starting at 50 s.
  clock.useManualTime(50);
  std::vector<double> stamps;
  // Declared before the callback is made so that the callback can capture it and invalidate the
  // link from inside.
  std::shared_ptr<DisplayLink> link;
  link = clock.addDisplayLink([&](const DisplayFrame& frame) {
    stamps.push_back(frame.timestamp);
    if (stamps.size() == 3) link->invalidate();  // from inside its own callback
  });
  // Advancing 1/30 s delivers two frames.
  clock.advance(1.0 / 30);
  EXPECT_EQ(stamps.size(), 2u);
  EXPECT_EQ(stamps.back(), 50 + 1.0 / 30);  // the last frame lands on the target exactly
  link->setPaused(true);
  // A paused link gets no frames.
  clock.advance(0.1);
  EXPECT_EQ(stamps.size(), 2u);
  link->setPaused(false);
  clock.advance(0.1);
  // The third frame invalidates the link from its own callback.
  EXPECT_EQ(stamps.size(), 3u);
  // The clock is shared, so it is set back to real time when the test ends.
  clock.useRealTime();
}

}  // namespace
}  // namespace platform::ui
