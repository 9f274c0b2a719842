/*
 * Tests explicit layer animations on the fixture's TestLayer, driven by a manual clock that starts
 * at 1000 s: basic and keyframe interpolation, fill modes, groups, key-path rotation, delegates,
 * repeats and timing through a paused parent. Each test adds an animation, advances the clock by
 * exact amounts and compares the presentation value with numbers traced by hand, while the model
 * value stays as it was set. Table-driven cases build a fresh layer for each row so that
 * animations from one row cannot leak into the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/transaction.h"

namespace platform::ui {
namespace {

using testing::ManualClockTest;
using testing::RecordingDelegate;
using testing::TestLayer;

class LayerAnimation : public ManualClockTest {};

// Builds an opacity animation from one value to another with no begin time, curve or fill set.
BasicAnimation opacityAnimation(double from, double to, double duration) {
  BasicAnimation animation("opacity");
  animation.setFromValue(from);
  animation.setToValue(to);
  animation.setDuration(duration);
  return animation;
}

TEST_F(LayerAnimation, PresentationFollowsTheEaseInEaseOutCurveWhileTheModelKeepsItsValue) {
  TestLayer layer;
  auto animation = opacityAnimation(0, 1, 1);
  animation.setTimingFunction(TimingFunction::named(TimingFunction::Name::EaseInEaseOut));
  layer.addAnimation(animation, "fade");
  clock().advance(0.25);
  // The ease-in-ease-out curve at a quarter of the time is checked against independent bisection,
  // and then against its rounded value of about 0.129.
  EXPECT_NEAR(layer.presentedOpacity(), testing::referenceBezier(0.42, 0, 0.58, 1, 0.25), 1e-6);
  EXPECT_NEAR(layer.presentedOpacity(), 0.129, 0.001);
  EXPECT_EQ(layer.opacity(), 1);  // the model value is untouched
  clock().advance(0.75);
  // Advancing 0.75 s more reaches the end at 1 s, where the animation is removed and the model's 1
  // shows.
  EXPECT_EQ(layer.presentedOpacity(), 1);  // removed on completion: the model shows
  EXPECT_TRUE(layer.animationKeys().empty());
}

TEST_F(LayerAnimation, FillModesDecideWhatShowsBeforeAndAfter) {
  struct Case {
    FillMode fill;
    bool removedOnCompletion;
    double before, after;  // opacity shown during the delay and after the end; the model is 1
  };
  // Each animation begins 0.5 s after it is added. At 0.25 s it is still in its delay, so only
  // Backwards and Both show the from value 0.2. At 1 s it is halfway through, and at 2 s it is
  // over, when only a kept Forwards or Both animation holds the end value 0.8.
  const Case cases[] = {
      {FillMode::Removed, true, 1, 1},     {FillMode::Backwards, true, 0.2, 1},
      {FillMode::Forwards, true, 1, 1},    {FillMode::Forwards, false, 1, 0.8},
      {FillMode::Both, false, 0.2, 0.8},   {FillMode::Removed, false, 1, 1},
  };
  for (auto& c : cases) {
    TestLayer layer;
    auto animation = opacityAnimation(0.2, 0.8, 1);
    animation.setBeginTime(layer.currentTime() + 0.5);
    animation.setFillMode(c.fill);
    animation.setRemovedOnCompletion(c.removedOnCompletion);
    layer.addAnimation(animation, "fade");
    clock().advance(0.25);
    EXPECT_NEAR(layer.presentedOpacity(), c.before, 1e-9) << int(c.fill);
    clock().advance(0.75);  // halfway
    EXPECT_NEAR(layer.presentedOpacity(), 0.5, 1e-9) << int(c.fill);
    clock().advance(1);
    EXPECT_NEAR(layer.presentedOpacity(), c.after, 1e-9) << int(c.fill);
    EXPECT_EQ(layer.animationForKey("fade") != nullptr, !c.removedOnCompletion);
  }
}

TEST_F(LayerAnimation, FromToAndByResolveAgainstTheValueBelow) {
  struct Case {
    std::optional<double> from, to, by;
    bool additive;
    double halfway;  // the model opacity is 0.5
  };
  // With the model at 0.5: from 0.2 by 0.4 ends at 0.6, so halfway is 0.4. To 1 by 0.4 starts at
  // 0.6, so halfway is 0.8. A lone from or to pairs with the model value, giving 0.25 and 0.75. A
  // lone by of 0.2 runs from 0.5 to 0.7, giving 0.6. An additive run from 0 to 0.2 adds its
  // halfway value of 0.1 onto 0.5.
  const Case cases[] = {
      {0, 1, {}, false, 0.5},  {0.2, {}, 0.4, false, 0.4}, {{}, 1, 0.4, false, 0.8},
      {0, {}, {}, false, 0.25}, {{}, 1, {}, false, 0.75},   {{}, {}, 0.2, false, 0.6},
      {{}, {}, {}, false, 0.5}, {0, 0.2, {}, true, 0.6},
  };
  for (auto& c : cases) {
    TestLayer layer;
    Transaction::begin();
    // Actions are disabled so that setting the model value adds no implicit animation that would
    // mix into the measured value.
    Transaction::setDisableActions(true);
    layer.setOpacity(0.5);
    Transaction::commit();
    BasicAnimation animation("opacity");
    if (c.from) animation.setFromValue(*c.from);
    if (c.to) animation.setToValue(*c.to);
    if (c.by) animation.setByValue(*c.by);
    animation.setAdditive(c.additive);
    animation.setDuration(1);
    layer.addAnimation(animation);
    clock().advance(0.5);
    EXPECT_NEAR(layer.presentedOpacity(), c.halfway, 1e-9);
  }
}

TEST_F(LayerAnimation, KeyframesFollowKeyTimesAndCalculationModes) {
  struct Case {
    CalculationMode mode;
    std::vector<double> keyTimes;
    double at, expected;
  };
  // Values 0, 10, 40.
  const Case cases[] = {
      {CalculationMode::Linear, {}, 0.25, 5},             {CalculationMode::Linear, {}, 0.75, 25},
      {CalculationMode::Linear, {0, 0.2, 1}, 0.1, 5},     {CalculationMode::Linear, {0, 0.2, 1}, 0.6, 25},
      {CalculationMode::Linear, {0, 0.9}, 0.6, 16},       // key times that do not match: spread evenly
      {CalculationMode::Discrete, {0, 0.2, 1}, 0.19, 0},  {CalculationMode::Discrete, {0, 0.2, 1}, 0.5, 10},
      {CalculationMode::Paced, {0, 0.9, 1}, 0.125, 5},    {CalculationMode::Paced, {}, 0.625, 25},
      // A Catmull-Rom curve: through each value at its key time, easing in from the first and out to
      // the last at half the straight line's speed, and bending through the middle one.
      {CalculationMode::Cubic, {}, 0.25, 3.125},          {CalculationMode::Cubic, {}, 0.5, 10},
      {CalculationMode::Cubic, {}, 0.75, 25.625},         {CalculationMode::Cubic, {0, 0.2, 1}, 0.2, 10},
      {CalculationMode::Cubic, {0, 0.2, 1}, 0.6, 27.125},
  };
  for (auto& c : cases) {
    TestLayer layer;
    KeyframeAnimation animation("opacity");
    animation.setValues({0.0, 10.0, 40.0});
    animation.setKeyTimes(c.keyTimes);
    animation.setCalculationMode(c.mode);
    animation.setDuration(1);
    layer.addAnimation(animation, "k");
    clock().advance(c.at);
    EXPECT_NEAR(layer.presentedOpacity(), c.expected, 1e-9) << int(c.mode) << " at " << c.at;
  }
}

TEST_F(LayerAnimation, CubicKeyframesFollowTheirTimingFunctionsWithinEachStep) {
  TestLayer layer;
  KeyframeAnimation animation("opacity");
  animation.setValues({0.0, 10.0, 40.0});
  animation.setCalculationMode(CalculationMode::Cubic);
  // The first step's time runs through an ease-in: halfway through the step, the curve is where it
  // is at the eased fraction of the step.
  const auto easeIn = TimingFunction::named(TimingFunction::Name::EaseIn);
  // The first step takes an ease-in curve and the second a linear one, so only the first step's
  // local time is reshaped.
  animation.setTimingFunctions({easeIn, TimingFunction::linear()});
  animation.setDuration(1);
  layer.addAnimation(animation, "k");
  clock().advance(0.25);
  // At 0.25 s the first step, which spans 0 to 0.5, is halfway through, so the curve is read at
  // the eased fraction of 0.5.
  const double u = easeIn.evaluate(0.5);
  // The first step's Catmull-Rom weights at u for the values 0, 0, 10, 40 (the first one doubled).
  const double h10 = u * u * u - 2 * u * u + u, h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
  // Tangents are half the difference of the neighbouring values: (10 - 0) / 2 at the first point
  // and (40 - 0) / 2 at the second, weighted by h10 and h11.
  EXPECT_NEAR(layer.presentedOpacity(), 10 * (h01 + 0.5 * h10) + (40 - 0) * 0.5 * h11, 1e-9);
}

TEST_F(LayerAnimation, CubicPacedKeyframesCoverTheCurveAtAnEvenSpeed) {
  struct Case {
    const char* property;
    std::vector<AnimatableValue> values;
    double end, overshoot;
  };
  // A scalar moving one way, and a transform that overshoots by 25 points and comes back (as a
  // thrown picture springs back).
  const Case cases[] = {
      {"opacity", {0.0, 10.0, 40.0}, 40, 0},
      {"transform",
       {Transform3D::translation(100, 0, 0), Transform3D::translation(125, 0, 0), Transform3D::identity()},
       0,
       125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    TestLayer layer;
    KeyframeAnimation animation(c.property);
    animation.setValues(c.values);
    animation.setKeyTimes({0, 0.9, 1});  // ignored
    animation.setCalculationMode(CalculationMode::CubicPaced);
    animation.setDuration(1);
    // The animation fills forwards and is kept, so the sample taken at exactly 1 s still reads the
    // animation's end value and not the model's.
    animation.setFillMode(FillMode::Forwards);
    animation.setRemovedOnCompletion(false);
    layer.addAnimation(animation, "k");
    auto read = [&] {
      const auto value = *layer.presentationValue(c.property);
      // A variant whose first value has index 0 is read as a scalar; otherwise the transform's x
      // translation is read.
      return c.values.front().index() == 0 ? std::get<double>(value) : std::get<Transform3D>(value).m41;
    };
    std::vector<double> samples;  // every 5 ms
    // There are 201 samples taken from 0 s to 1 s inclusive, each one read before the clock moves
    // on.
    for (int step = 0; step <= 200; ++step) {
      samples.push_back(read());
      clock().advance(0.005);
    }
    // Every twentieth of the time covers as much of the way, save where the motion turns.
    std::vector<double> steps;
    // Samples ten apart give 20 distances, each covering 50 ms.
    for (std::size_t i = 10; i < samples.size(); i += 10) steps.push_back(std::abs(samples[i] - samples[i - 10]));
    std::vector<double> sorted = steps;
    // nth_element places the 11th smallest of the 20 distances at index 10, which serves as the
    // median without a full sort.
    std::nth_element(sorted.begin(), sorted.begin() + 10, sorted.end());
    const double median = sorted[10];
    const auto even = std::count_if(steps.begin(), steps.end(), [&](double d) { return std::abs(d - median) < 0.02 * median; });
    // At least 18 of the 20 distances must fall within 2% of the median, which leaves room for the
    // windows where the motion turns.
    EXPECT_GE(even, 18);
    const double furthest = *std::max_element(samples.begin(), samples.end());
    EXPECT_NEAR(samples.back(), c.end, 1e-6);
    if (c.overshoot > 0) {
      EXPECT_GT(furthest, c.overshoot) << "the turn is rounded, beyond the overshoot value";
    }
  }
}

TEST_F(LayerAnimation, GroupRunsItsMembersOnItsOwnTimeAndCutsThemAtItsEnd) {
  TestLayer layer;
  auto fade = opacityAnimation(0, 1, 1);
  BasicAnimation move("position.x");
  move.setFromValue(0.0);
  move.setToValue(100.0);
  // The move begins 0.5 s into the group and would last 4 s, but the group stops after 2 s.
  move.setDuration(4);  // longer than the group: cut off
  move.setBeginTime(0.5);
  AnimationGroup group;
  group.setAnimations({std::make_shared<BasicAnimation>(fade), std::make_shared<BasicAnimation>(move)});
  group.setDuration(2);
  auto delegate = std::make_shared<RecordingDelegate>();
  group.setDelegate(delegate);
  layer.addAnimation(group, "group");
  // At 0.5 s the fade is halfway and the move is just starting at 0. At 1.5 s the fade is over and
  // the move is 1 s in, 1/4 of the way to 100, so 25. At 2.5 s the group is over and the model
  // position shows.
  clock().advance(0.5);
  EXPECT_NEAR(layer.presentedOpacity(), 0.5, 1e-9);
  EXPECT_NEAR(layer.presentedPosition().x, 0, 1e-9);
  clock().advance(1);
  EXPECT_NEAR(layer.presentedOpacity(), 1, 1e-9);   // fade ended: the model shows
  EXPECT_NEAR(layer.presentedPosition().x, 25, 1e-9);
  clock().advance(1);
  EXPECT_NEAR(layer.presentedPosition().x, 0, 1e-9);  // the group ended
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "stop finished"}));
}

TEST_F(LayerAnimation, AGroupMemberWithoutADurationRunsForTheWholeGroup) {
  TestLayer layer;
  BasicAnimation fade("opacity");
  fade.setFromValue(0.0);
  fade.setToValue(1.0);
  KeyframeAnimation move("position.x");
  move.setValues({0.0, 100.0});
  AnimationGroup inner;
  // The inner group and its keyframe member both lack a duration, so both take the outer group's 2
  // s.
  inner.addAnimation(move);  // nested, and without a duration either
  AnimationGroup group;
  group.addAnimation(fade);
  group.addAnimation(inner);
  group.setDuration(2);
  layer.addAnimation(group, "group");
  clock().advance(0.5);
  // Over 2 s, 0.5 s is a quarter of the way, giving 0.25 for the fade and 25 for the move; 1.5 s
  // is three quarters, giving 0.75.
  EXPECT_NEAR(layer.presentedOpacity(), 0.25, 1e-9);
  EXPECT_NEAR(layer.presentedPosition().x, 25, 1e-9);
  clock().advance(1);
  EXPECT_NEAR(layer.presentedOpacity(), 0.75, 1e-9);
  // The caller's group is left as it was.
  EXPECT_EQ(group.animations().front()->duration(), 0);
}

TEST_F(LayerAnimation, RotationAnimatesThroughATransformKeyPathBeyondHalfATurn) {
  TestLayer layer;
  BasicAnimation spin("transform.rotation.z");
  spin.setFromValue(0.0);
  // The angle 3π/2 is interpolated as a number, so halfway is 3π/4 rather than the shorter way
  // round to the same orientation.
  spin.setToValue(3 * M_PI / 2);
  spin.setDuration(1);
  layer.addAnimation(spin, "spin");
  clock().advance(0.5);
  auto angle = std::get<double>(*layer.presentationValue("transform.rotation.z"));
  EXPECT_NEAR(angle, 3 * M_PI / 4, 1e-9);
  auto transform = std::get<Transform3D>(*layer.presentationValue("transform"));
  EXPECT_NEAR(transform.m11, std::cos(3 * M_PI / 4), 1e-9);
  EXPECT_NEAR(transform.m12, std::sin(3 * M_PI / 4), 1e-9);
  // The model transform stays the identity while the presentation transform rotates.
  EXPECT_EQ(std::get<Transform3D>(*layer.modelValueAtKeyPath("transform")), Transform3D::identity());
}

TEST_F(LayerAnimation, ReplacingOrRemovingTellsTheDelegateItWasCutShort) {
  TestLayer layer;
  auto first = std::make_shared<RecordingDelegate>();
  auto second = std::make_shared<RecordingDelegate>();
  auto animation = opacityAnimation(0, 1, 1);
  animation.setDelegate(first);
  layer.addAnimation(animation, "fade");
  clock().advance(0.1);
  animation.setDelegate(second);
  // Adding under the same key replaces the running copy. The first delegate hears it was cut short
  // only when the next frame is delivered.
  layer.addAnimation(animation, "fade");  // same key: replaces
  EXPECT_EQ(first->events, (std::vector<std::string>{"start"}));  // told at the next frame, not from inside the call
  clock().advance(0.1);
  EXPECT_EQ(first->events, (std::vector<std::string>{"start", "stop cut short"}));
  layer.removeAnimationForKey("fade");
  // advance(0) delivers the removal's stop event without moving time.
  clock().advance(0);
  EXPECT_EQ(second->events, (std::vector<std::string>{"start", "stop cut short"}));
  EXPECT_EQ(layer.presentedOpacity(), 1);
}

TEST_F(LayerAnimation, AnimationKeysListKeyedAnimationsInOrder) {
  TestLayer layer;
  layer.addAnimation(opacityAnimation(0, 1, 1), "b");
  // An animation added without a key runs but is not listed among the keys.
  layer.addAnimation(opacityAnimation(0, 1, 1));
  layer.addAnimation(opacityAnimation(0, 1, 1), "a");
  EXPECT_EQ(layer.animationKeys(), (std::vector<std::string>{"b", "a"}));
  auto stored = std::dynamic_pointer_cast<const BasicAnimation>(layer.animationForKey("a"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->beginTime(), layer.currentTime());  // the begin time is fixed when added
  layer.removeAllAnimations();
  EXPECT_TRUE(layer.animationKeys().empty());
  EXPECT_FALSE(layer.hasAnimations());
}

TEST_F(LayerAnimation, APausedLayerHoldsItsAnimationsAndATimeOffsetScrubsThem) {
  TestLayer container;
  TestLayer child;
  child.setParent(&container);
  auto delegate = std::make_shared<RecordingDelegate>();
  auto animation = opacityAnimation(0, 1, 1);
  animation.setDelegate(delegate);
  double start = child.currentTime();
  child.addAnimation(animation, "fade");
  // Pause the container at the animation's start, then scrub by the time offset.
  container.setSpeed(0);
  // With speed 0 and a time offset equal to the start, the container's time stays at the
  // animation's begin, so the child shows 0 whatever the clock does.
  container.setTimeOffset(start);
  clock().advance(2);
  EXPECT_NEAR(child.presentedOpacity(), 0, 1e-9);
  container.setTimeOffset(start + 0.4);
  EXPECT_NEAR(child.presentedOpacity(), 0.4, 1e-9);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start"}));  // not finished while paused
  // Resume from where it stands: it ends 0.6 s later.
  double paused = container.timeOffset();
  container.setSpeed(1);
  container.setTimeOffset(0);
  // Clearing the begin time first makes currentTime read the container's time without the old
  // begin. The new begin time then shifts local time back to the paused value, so the fade resumes
  // at 0.4 and reaches 0.9 after 0.5 s.
  container.setBeginTime(0);
  container.setBeginTime(container.currentTime() - paused);
  clock().advance(0.5);
  EXPECT_NEAR(child.presentedOpacity(), 0.9, 1e-9);
  // By 0.2 s more the fade has passed its end, 0.6 s after resuming, and the delegate hears it
  // finished.
  clock().advance(0.2);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "stop finished"}));
}

TEST_F(LayerAnimation, TransformsInterpolateByTheirParts) {
  // A quarter turn: entry-by-entry interpolation would shrink the square halfway; by parts it turns.
  auto from = Transform3D::identity();
  auto to = Transform3D::rotation(M_PI / 2, 0, 0, 1).concatenating(Transform3D::translation(10, 0, 0));
  auto halfway = std::get<Transform3D>(interpolate(from, to, 0.5));
  // A scale of 1 and an angle of π/4 show that the halfway matrix is a pure rotation by half of
  // the quarter turn, with half of the translation, 5.
  EXPECT_NEAR(std::hypot(halfway.m11, halfway.m12), 1, 1e-9);
  EXPECT_NEAR(std::fabs(std::atan2(halfway.m12, halfway.m11)), M_PI / 4, 1e-9);
  EXPECT_NEAR(halfway.m41, 5, 1e-9);
  // A perspective transform has no such parts: entry by entry.
  auto perspective = Transform3D::identity();
  perspective.m34 = -0.002;
  auto mixed = std::get<Transform3D>(interpolate(Transform3D::identity(), perspective, 0.5));
  // The perspective entry is interpolated on its own: halfway from 0 to -0.002 is -0.001.
  EXPECT_NEAR(mixed.m34, -0.001, 1e-12);
}

TEST_F(LayerAnimation, ValuesOfOtherKindsOrPathsOfOtherShapesJumpAtTheEnd) {
  // A double and a Point cannot be mixed, so the from value is kept before the end.
  EXPECT_EQ(std::get<double>(interpolate(1.0, Point{2, 2}, 0.5)), 1.0);
  auto line = Path();
  line.moveTo({0, 0});
  line.lineTo({10, 0});
  auto other = line;
  other.lineTo({10, 10});
  // Paths with different element counts show the from path before the end and the to path at it.
  EXPECT_EQ(std::get<Path>(interpolate(line, other, 0.5)), line);
  EXPECT_EQ(std::get<Path>(interpolate(line, other, 1)), other);
  auto moved = Path();
  moved.moveTo({0, 10});
  moved.lineTo({20, 10});
  auto halfway = std::get<Path>(interpolate(line, moved, 0.5));
  // Paths of the same shape are interpolated point by point: halfway from (10, 0) to (20, 10) is
  // (15, 5).
  EXPECT_EQ(halfway.elements()[1].points[0], (Point{15, 5}));
}

TEST_F(LayerAnimation, ARepeatedAnimationStartsEachRunAgainAndEndsAfterTheLast) {
  struct Case {
    double repeatCount;
    double shownAt2_25;  // opacity 2.25 s in (a 0→1 run lasts 1 s); the model is 1
    bool runningAt10;
  };
  const Case cases[] = {
      {0, 1, false},    // once: over, the model shows
      {3, 0.25, false},  // third run, a quarter through
      {2.5, 0.25, false},
      {std::numeric_limits<double>::infinity(), 0.25, true},
  };
  for (const auto& c : cases) {
    TestLayer layer;
    auto animation = opacityAnimation(0, 1, 1);
    animation.setRepeatCount(c.repeatCount);
    auto delegate = std::make_shared<RecordingDelegate>();
    animation.setDelegate(delegate);
    layer.addAnimation(animation, "fade");
    clock().advance(2.25);
    EXPECT_NEAR(layer.presentedOpacity(), c.shownAt2_25, 1e-9) << c.repeatCount;
    clock().advance(7.75);
    EXPECT_EQ(!layer.animationKeys().empty(), c.runningAt10) << c.repeatCount;
    EXPECT_EQ(delegate->events.back() == "stop finished", !c.runningAt10) << c.repeatCount;
    // The infinite case is still running, so it is removed before the next case.
    layer.removeAllAnimations();
  }
}

TEST_F(LayerAnimation, ARepeatedAnimationThatFillsForwardsHoldsWhereItsLastRunEnded) {
  TestLayer layer;
  auto animation = opacityAnimation(0, 1, 1);
  animation.setRepeatCount(1.5);
  animation.setFillMode(FillMode::Forwards);
  animation.setRemovedOnCompletion(false);
  layer.addAnimation(animation, "fade");
  // A count of 1.5 ends halfway through the second run, at 1.5 s, and filling forwards holds 0.5
  // from then on.
  clock().advance(3);
  EXPECT_NEAR(layer.presentedOpacity(), 0.5, 1e-9);
}

}  // namespace
}  // namespace platform::ui
