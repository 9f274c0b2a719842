/*
 * Tests the adapter that brings animations to the real layer, shape layer and view types. SetUp
 * installs the change hook so that setters on those types create implicit animations, and the
 * fixture's TearDown removes it. Values are read back through layerValueAs on presentationValue,
 * with times traced from the 0.25 s default duration or from explicit durations.
 */
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

using testing::ManualClockTest;

class LayerAnimationsTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // The hook is installed after the manual clock is set up, and it stays installed until the
    // base TearDown uninstalls it.
    LayerAnimations::installChangeHook();
  }
  // The optional is dereferenced directly, so callers read only properties the layer is expected
  // to present.
  static double shownOpacity(const Layer& layer) { return *layerValueAs<double>(layer.presentationValue("opacity")); }
};

TEST_F(LayerAnimationsTest, ExplicitAnimationsShowInTheLayersPresentation) {
  auto layer = std::make_shared<ShapeLayer>();
  BasicAnimation stroke("strokeEnd");
  stroke.setFromValue(0.0);
  stroke.setToValue(1.0);
  stroke.setDuration(1);
  stroke.setTimingFunction(TimingFunction::named(TimingFunction::Name::EaseInEaseOut));
  LayerAnimations::of(*layer).addAnimation(stroke, "strokeEnd");
  clock().advance(0.25);
  EXPECT_NEAR(*layerValueAs<double>(layer->presentationValue("strokeEnd")),
              testing::referenceBezier(0.42, 0, 0.58, 1, 0.25), 1e-6);
  EXPECT_EQ(LayerAnimations::of(*layer).animationKeys(), (std::vector<std::string>{"strokeEnd"}));
  EXPECT_EQ(layer->strokeEnd(), 1);  // the model is untouched
}

TEST_F(LayerAnimationsTest, AFreeStandingLayerAnimatesItsChangesAndAViewsLayerOnlyInViewAnimations) {
  auto layer = std::make_shared<Layer>();
  // Outside any transaction the change animates from 1 to 0 over the default 0.25 s, so halfway at
  // 0.125 s shows 0.5.
  layer->setOpacity(0);
  EXPECT_EQ(layer->opacity(), 0);
  EXPECT_EQ(shownOpacity(*layer), 1);
  clock().advance(0.125);
  EXPECT_NEAR(shownOpacity(*layer), 0.5, 1e-9);

  View view(Rect{0, 0, 10, 10});
  // A change made outside a view animation block shows at once on a view's layer.
  view.setAlpha(0.5);
  EXPECT_EQ(shownOpacity(*view.layer()), 0.5);
  ViewAnimation::animate(1, 0, view_animation_option::kCurveLinear, [&] {
    view.setAlpha(0);
    view.setCenter({100, 100});
  });
  clock().advance(0.5);
  // Halfway through 1 s from 0.5 to 0 shows 0.25, and halfway from the centre (5, 5) to (100, 100)
  // is x = 52.5.
  EXPECT_NEAR(shownOpacity(*view.layer()), 0.25, 1e-9);
  EXPECT_EQ(view.alpha(), 0);
  auto center = layerValueAs<Point>(view.layer()->presentationValue("position"));
  EXPECT_NEAR(center->x, 52.5, 1e-9);  // from the frame's centre (5, 5)
}

TEST_F(LayerAnimationsTest, ASuperlayersSpeedAndOffsetGovernItsSublayers) {
  auto root = std::make_shared<Layer>();
  auto middle = std::make_shared<Layer>();
  auto leaf = std::make_shared<Layer>();
  root->addSublayer(middle);
  middle->addSublayer(leaf);  // the middle layer has no animations: its timing is the default
  BasicAnimation fade("opacity");
  fade.setFromValue(0.0);
  fade.setToValue(1.0);
  fade.setDuration(1);
  LayerAnimations::of(*leaf).addAnimation(fade, "fade");
  auto& rootTiming = LayerAnimations::of(*root);
  rootTiming.setSpeed(0.5);
  rootTiming.setTimeOffset(rootTiming.currentTime() / 0.5 * 0.5);  // keep the leaf's present time
  rootTiming.setBeginTime(0);
  double leafNow = LayerAnimations::of(*leaf).currentTime();
  EXPECT_NEAR(leafNow, LayerAnimations::of(*leaf).animationForKey("fade")->beginTime(), 1e-9);
  // The middle layer passes the root's half speed down, so one second of clock moves the leaf by
  // 0.5 s, halfway through the fade.
  clock().advance(1);
  EXPECT_NEAR(shownOpacity(*leaf), 0.5, 1e-9);  // half speed
}

TEST_F(LayerAnimationsTest, RotationKeyPathsReachTheLayersTransform) {
  auto layer = std::make_shared<Layer>();
  BasicAnimation spin("transform.rotation.z");
  spin.setFromValue(0.0);
  spin.setToValue(M_PI);
  spin.setDuration(1);
  LayerAnimations::of(*layer).addAnimation(spin, "spin");
  clock().advance(0.5);
  EXPECT_NEAR(*layerValueAs<double>(layer->presentationValue("transform.rotation.z")), M_PI / 2, 1e-9);
  auto transform = layerValueAs<Transform3D>(layer->presentationValue("transform"));
  // Halfway to π is π/2, where the sine entry m12 has magnitude 1.
  EXPECT_NEAR(std::fabs(transform->m12), 1, 1e-9);
}

TEST_F(LayerAnimationsTest, NoColourStaysAbsentAndAnimatesFromClear) {
  auto layer = std::make_shared<Layer>();
  EXPECT_EQ(layerValueAs<std::optional<Color>>(layer->presentationValue("backgroundColor")),
            std::optional<std::optional<Color>>(std::optional<Color>()));
  // From no colour the change animates from clear, so at 0.125 s of 0.25 s both red and alpha are
  // halfway to 1.
  layer->setBackgroundColor(Color::rgba(1, 0, 0, 1));
  clock().advance(0.125);
  auto shown = *layerValueAs<std::optional<Color>>(layer->presentationValue("backgroundColor"));
  ASSERT_TRUE(shown);
  EXPECT_NEAR(shown->alpha, 0.5, 1e-9);
  EXPECT_NEAR(shown->red, 0.5, 1e-9);
  // Fading back out to no colour: absent again at the end, not a clear colour.
  layer->setBackgroundColor(std::nullopt);
  // After 0.3 s the 0.25 s fade back is over.
  clock().advance(0.3);
  EXPECT_EQ(layerValueAs<std::optional<Color>>(layer->presentationValue("backgroundColor")),
            std::optional<std::optional<Color>>(std::optional<Color>()));
}

TEST_F(LayerAnimationsTest, ALayerGoingAwayEndsItsAnimationsForTheirTransaction) {
  bool completed = false;
  auto layer = std::make_shared<Layer>();
  Transaction::begin();
  Transaction::setCompletionBlock([&] { completed = true; });
  layer->setOpacity(0);
  Transaction::commit();
  // The layer is destroyed while its 0.25 s fade is running, and advance(0) is enough for the
  // completion to run.
  layer.reset();
  clock().advance(0);
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace platform::ui
