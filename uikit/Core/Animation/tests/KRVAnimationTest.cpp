// The kit's curves, view animations run under them, and animations committed to the layer model.
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/layer/layer.h"
#include "uikit/Core/Animation/KRVAnimation.h"

using platform::ui::AnimationGroup;
using platform::ui::BasicAnimation;
using platform::ui::KeyframeAnimation;
using platform::ui::Layer;
using platform::ui::LayerAnimations;
using platform::ui::Point;
using platform::ui::TimingFunction;
using platform::ui::Transform3D;
using platform::ui::testing::ManualClockTest;
using platform::ui::testing::referenceBezier;

namespace {

// Curves 0 to 3 give the platform's named timing functions and 4 to 6 give the kit's own cubic
// curves, which must match these control values exactly; any higher number gives no function.
TEST(KRVAnimationCurveTest, EachCurveNumberGivesItsTimingFunction) {
  using Name = TimingFunction::Name;
  struct Case {
    KRVAnimationCurveType curve;
    TimingFunction expected;
  };
  const Case cases[] = {
      {0, TimingFunction::named(Name::EaseInEaseOut)},
      {1, TimingFunction::named(Name::EaseIn)},
      {2, TimingFunction::named(Name::EaseOut)},
      {3, TimingFunction::named(Name::Linear)},
      {4, TimingFunction(0.4000000059604645, 0, 0.20000000298023224, 1)},
      {5, TimingFunction(0, 0, 0.20000000298023224, 1)},
      {6, TimingFunction(0.4000000059604645, 0, 1, 1)},
  };
  // ASSERT_TRUE stops the case before an empty result is dereferenced; streaming the curve number
  // names the failing case.
  for (const auto& c : cases) {
    auto function = KRVAnimationCurve::animationTimingFunctionForCurve(c.curve);
    ASSERT_TRUE(function) << c.curve;
    EXPECT_EQ(*function, c.expected) << c.curve;
  }
  // 7 is the first number past the table; 1000 checks that a far value is also rejected rather
  // than wrapped or clamped.
  EXPECT_FALSE(KRVAnimationCurve::animationTimingFunctionForCurve(7));
  EXPECT_FALSE(KRVAnimationCurve::animationTimingFunctionForCurve(1000));
  // The stored control values differ from 0.4 and 0.2 in later digits (0.4000000059604645 in case
  // 4), so they are compared within 1e-7; the end y of 1 is exact.
  auto easeInOut = KRVAnimationCurve::korvelEaseInOut();
  EXPECT_NEAR(easeInOut.controlPoint(1)[0], 0.4, 1e-7);
  EXPECT_NEAR(easeInOut.controlPoint(2)[0], 0.2, 1e-7);
  EXPECT_EQ(easeInOut.controlPoint(2)[1], 1.0);
}

TEST(KRVAnimationCurveTest, ACurveNumberBecomesViewAnimationOptions) {
  EXPECT_EQ(ZANAnimationOptionsFromAnimationCurve(7), 458752u);  // the keyboard's curve
  EXPECT_EQ(ZANAnimationOptionsFromAnimationCurve(3), platform::ui::view_animation_option::kCurveLinear);
}

TEST(KRVAnimationCurveTest, TheArcRunsBetweenItsPointsAndBendsToOneSide) {
  // A zero-length chord collapses both handles onto the shared endpoint, whatever the radius and
  // angle.
  auto [c1, c2] = KRVAnimationCurve::korvelArcFromPoint({0, 0}, {0, 0}, 10, 90);
  EXPECT_EQ(c1, (Point{0, 0}));
  EXPECT_EQ(c2, (Point{0, 0}));

  // The path ends at the destination and holds exactly two elements.
  auto path = KRVAnimationCurve::curvedPathFromPoint({0, 0}, {100, 100});
  EXPECT_EQ(*path.currentPoint(), (Point{100, 100}));
  ASSERT_EQ(path.elements().size(), 2u);
  // A 45-degree chord bends along a 45-degree arc: both handles lie on the same side of it.
  auto [a, b] = KRVAnimationCurve::korvelArcFromPoint({0, 0}, {100, 100}, 10, 90);
  // For the chord from (0, 0) to (100, 100), a handle at (60, 40) gives 20, so both handles sit on
  // the same side of the chord.
  auto side = [](Point p) { return p.x - p.y; };  // > 0 right of the chord y = x
  // The 0.5 margin demands a real bend, not a rounding difference.
  EXPECT_GT(side(a), 0.5);
  EXPECT_GT(side(b), 0.5);
  // A horizontal chord still bends, by the minimum angle.
  auto [h1, h2] = KRVAnimationCurve::korvelArcFromPoint({0, 0}, {100, 0}, 10, 90);
  EXPECT_LT(h1.y, -0.5);
  EXPECT_LT(h2.y, -0.5);
}

// The fixture's clock moves only when advance() is called, so presentation values are sampled at
// exact times.
class KRVViewAnimationTest : public ManualClockTest {};

TEST_F(KRVViewAnimationTest, ViewAnimationsFollowTheKitCurveWhateverTheOptionsCurve) {
  auto view = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 10, 10});
  // The options ask for ease-in, yet the opacity follows the kit's (0.4, 0, 0.2, 1) curve; alpha
  // runs from 1 to 0, so the shown value is 1 minus the curve's progress at 0.3 of the 1 s
  // duration.
  krv_animateWithDuration(1, 0, KRVAnimationCurveKorvelEaseInOut, platform::ui::view_animation_option::kCurveEaseIn,
                          [&] { view->setAlpha(0); }, nullptr);
  clock().advance(0.3);
  const double expected = 1 - referenceBezier(0.4, 0, 0.2, 1, 0.3);
  EXPECT_NEAR(std::get<double>(*view->layer()->presentationValue("opacity")), expected, 1e-5);

  // Begin-from-current-state among the options still counts: the next animation starts from what
  // shows.
  const double shown = std::get<double>(*view->layer()->presentationValue("opacity"));
  // With a linear curve, half the duration covers half the remaining distance from the shown
  // value; a shown 0.2 would read 0.6 after 0.5 s.
  krv_animateWithDuration(1, 0, KRVAnimationCurveLinear, platform::ui::view_animation_option::kBeginFromCurrentState,
                          [&] { view->setAlpha(1); }, nullptr);
  clock().advance(0.5);
  EXPECT_NEAR(std::get<double>(*view->layer()->presentationValue("opacity")), shown + (1 - shown) * 0.5, 1e-5);
}

TEST_F(KRVViewAnimationTest, CompletionsRunOnceTheCurvedAnimationEnds) {
  auto view = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 10, 10});
  std::vector<bool> finished;
  // This overload takes no delay and no options; the completion gets whether the animation
  // finished.
  krv_animateWithDuration(0.2, KRVAnimationCurveKorvelEaseOut, [&] { view->setCenter({50, 50}); },
                          [&](bool f) { finished.push_back(f); });
  // At 0.1 s of 0.2 s nothing has ended; by 0.3 s the completion has run exactly once, with true.
  clock().advance(0.1);
  EXPECT_TRUE(finished.empty());
  clock().advance(0.2);
  EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(KRVViewAnimationTest, TransitionsAndTheDeleteAnimationFollowTheKitCurve) {
  using platform::ui::View;
  auto container = std::make_shared<View>(platform::ui::Rect{0, 0, 100, 100});
  auto from = std::make_shared<View>(platform::ui::Rect{0, 0, 10, 10});
  auto gone = std::make_shared<View>(platform::ui::Rect{0, 0, 10, 10});
  auto to = std::make_shared<View>(platform::ui::Rect{0, 0, 10, 10});
  container->addSubview(from);
  container->addSubview(gone);
  // One expected progress serves both the transition and the delete animation, each sampled at 0.3
  // of its duration.
  const double expected = referenceBezier(0.4, 0, 0.2, 1, 0.3);

  std::vector<bool> swapped;
  krv_transitionFromView(*from, to, 1, KRVAnimationCurveKorvelEaseInOut,
                         platform::ui::view_animation_option::kTransitionCrossDissolve |
                             platform::ui::view_animation_option::kCurveEaseIn,
                         [&](bool finished) { swapped.push_back(finished); });
  // The transition puts `to` in place of `from` at once, at the same index, before any time
  // passes.
  EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>>{to, gone}));
  clock().advance(0.3);
  // The transition's progress is read from the container's layer under the key "transition".
  EXPECT_NEAR(*LayerAnimations::of(*container->layer()).transitionProgress("transition"), expected, 1e-5);
  clock().advance(1);
  EXPECT_EQ(swapped, std::vector<bool>{true});

  std::vector<bool> deleted;
  // The delete animation fades `gone` out, so its opacity is 1 minus the curve's progress; once it
  // ends, `gone` is removed from the container.
  krv_performSystemAnimation(platform::ui::SystemAnimation::Delete, {gone}, KRVAnimationCurveKorvelEaseInOut,
                             platform::ui::view_animation_option::kCurveEaseIn, nullptr,
                             [&](bool finished) { deleted.push_back(finished); });
  clock().advance(platform::ui::ViewAnimation::kSystemAnimationDuration * 0.3);
  EXPECT_NEAR(std::get<double>(*gone->layer()->presentationValue("opacity")), 1 - expected, 1e-5);
  clock().advance(1);
  EXPECT_EQ(deleted, std::vector<bool>{true});
  EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>>{to}));
}

TEST_F(KRVViewAnimationTest, CommittingAGroupSkipsAdditiveMembersAndTakesTheLastKeyFrame) {
  auto layer = std::make_shared<Layer>();
  // Non-default starting values show which members the commit changes and which it leaves alone.
  layer->setOpacity(0.5);
  layer->setPosition({1, 1});

  BasicAnimation additive("opacity");
  additive.setAdditive(true);
  additive.setToValue(0.25);
  KeyframeAnimation keyframes("position");
  keyframes.setValues({Point{0, 0}, Point{10, 10}, Point{30, 40}});
  BasicAnimation scale("transform.scale.x");
  scale.setToValue(2.0);
  // With no to value there is nothing to commit, so the bounds stay the empty rectangle.
  BasicAnimation noEnd("bounds");  // no to value: nothing to keep
  AnimationGroup group;
  group.addAnimation(additive);
  group.addAnimation(keyframes);
  group.addAnimation(scale);
  group.addAnimation(noEnd);

  // The commit writes each member's end value straight into the layer model.
  KRVAnimation::commitAnimation(group, *layer);
  // The additive member is skipped, so the opacity keeps its 0.5.
  EXPECT_EQ(layer->opacity(), 0.5);
  // A keyframe member commits its last value, (30, 40), not any earlier frame.
  EXPECT_EQ(layer->position(), (Point{30, 40}));
  // A key path naming a single transform component commits a whole transform scaled only along x.
  EXPECT_EQ(layer->transform(), Transform3D::scale(2, 1, 1));
  EXPECT_EQ(layer->bounds(), (platform::ui::Rect{}));
  // Committed without implicit animations of their own.
  EXPECT_FALSE(LayerAnimations::of(*layer).hasAnimations());
}

TEST_F(KRVViewAnimationTest, AnAddedAndCommittedAnimationLeavesItsEndValueOnceRemoved) {
  auto layer = std::make_shared<Layer>();
  BasicAnimation fade("opacity");
  fade.setFromValue(1.0);
  fade.setToValue(0.0);
  fade.setDuration(0.5);
  // The animation is added under "fade" and its end value is committed, so once it is removed
  // after its 0.5 s the model value already reads 0.
  zan_addAndCommitAnimation(*layer, fade, "fade");
  EXPECT_TRUE(LayerAnimations::of(*layer).animationForKey("fade"));
  clock().advance(1);
  EXPECT_FALSE(LayerAnimations::of(*layer).animationForKey("fade"));
  EXPECT_EQ(std::get<double>(*layer->presentationValue("opacity")), 0.0);
}

}  // namespace
