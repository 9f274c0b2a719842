/*
 * Drives an indicator frame by frame with the shared animation clock in manual time. Each test
 * checks which step animations sit on the stroke and outer rotation layers, and what they show.
 * SetUp freezes time and builds a 100×100 window and a 48×48 indicator with radius 20 and stroke
 * width 4, so one stroke is about 0.032 of a turn. TearDown stops at once and advances zero before
 * real time returns. Each clock().advance lets committed transactions finish, so step completions,
 * and the next steps they pick, happen inside the advance calls.
 */
#include "uikit/ActivityIndicator/KRVActivityIndicator.h"

#include <gtest/gtest.h>

#include <numbers>

#include "platform/base/application.h"
#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/window/window.h"

using platform::ui::AnimationClock;
using platform::ui::LayerAnimations;
using platform::ui::Rect;

namespace {

constexpr double kCycleTime = static_cast<double>(4.0f / 3.0f);

class RecordingDelegate : public KRVActivityIndicatorDelegate {
 public:
  void loadingAnimationFinished(KRVActivityIndicator&) override { ++finished; }
  int finished = 0;
};

class ActivityIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time stands still at 1000 s until advance() moves it.
    clock().useManualTime(1000);
    window = std::make_shared<platform::ui::Window>(Rect{0, 0, 100, 100});
    indicator = std::make_shared<KRVActivityIndicator>(Rect{0, 0, 48, 48}, delegate);
    indicator->setSpinnerRadius(20);
    indicator->setStrokeWidth(4);
  }
  void TearDown() override {
    indicator->stopAnimatingImmediately();
    // Lets any pending completion run while time is still manual.
    clock().advance(0);
    clock().useRealTime();
  }
  static AnimationClock& clock() { return AnimationClock::shared(); }
  void show() {
    window->addSubview(indicator);
    indicator->layoutIfNeeded();
  }
  double shown(const char* key) const {
    // The stroke layer's presentation value for key at the current clock time; assumes it holds a
    // double.
    return std::get<double>(*indicator->strokeLayer()->presentationValue(key));
  }
  const platform::ui::BasicAnimation* strokeAnimation(const char* key) const {
    // existing() gives null for a layer that never had animations, which counts here as no
    // animation.
    auto* animations = LayerAnimations::existing(*indicator->strokeLayer());
    if (!animations) return nullptr;
    return dynamic_cast<const platform::ui::BasicAnimation*>(animations->animationForKey(key).get());
  }
  bool outerRotates() const {
    auto* animations = LayerAnimations::existing(*indicator->outerRotationLayer());
    return animations && animations->hasAnimations();
  }
  platform::ui::Color strokeColor() const { return *indicator->strokeLayer()->strokeColor(); }

  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<KRVActivityIndicator> indicator;
};

TEST_F(ActivityIndicatorTest, TheRadiusIsClampedAndTheOneStrokeFractionFollowsIt) {
  // Pairs of given and stored radius: values below 8 rise to 8, and values above 72 fall to 72.
  const std::pair<double, double> cases[] = {{4, 8}, {8, 8}, {30, 30}, {72, 72}, {100, 72}};
  for (auto [given, stored] : cases) {
    indicator->setSpinnerRadius(given);
    EXPECT_EQ(indicator->spinnerRadius(), stored) << given;
    // One stroke width (4) as a fraction of the circumference, e.g. 4 / (2π × 30) ≈ 0.021.
    EXPECT_DOUBLE_EQ(indicator->minStrokeDifference(), 4 / (2 * std::numbers::pi * stored)) << given;
  }
}

TEST_F(ActivityIndicatorTest, ItSpinsOnlyOnceInAWindowAndStopsWhenItLeaves) {
  indicator->startAnimating();
  EXPECT_TRUE(indicator->isAnimating());
  // No window yet: the wish is recorded, but no step is added.
  EXPECT_EQ(strokeAnimation("strokeEnd"), nullptr);
  show();
  ASSERT_NE(strokeAnimation("strokeEnd"), nullptr);
  EXPECT_TRUE(outerRotates());
  indicator->removeFromSuperview();
  EXPECT_EQ(strokeAnimation("strokeEnd"), nullptr);
  // Leaving the window removes the step animations and resets strokeEnd to 0.
  EXPECT_EQ(indicator->strokeLayer()->strokeEnd(), 0);
  EXPECT_TRUE(indicator->isAnimating());  // the wish stays
}

TEST_F(ActivityIndicatorTest, ColoursChangeAfterEachFullCycleAndTheFifthCycleEndsWhereTheFirstBegan) {
  show();
  indicator->startAnimating();
  const auto& colors = indicator->polyColors();
  EXPECT_EQ(strokeColor(), colors[0]);
  // Halfway through the first cycle the head has grown three quarters from the dot.
  clock().advance(kCycleTime / 2);
  // The head's half-cycle growth has just ended, and the tail's delayed start keeps strokeStart at
  // 0.
  EXPECT_NEAR(shown("strokeEnd"), indicator->minStrokeDifference() + 0.75, 1e-6);
  EXPECT_NEAR(shown("strokeStart"), 0, 1e-9);
  for (int cycle = 1; cycle <= 5; ++cycle) {
    // The first advance completes cycle 0 from its midpoint, and each later one a full cycle; each
    // completion bumps the count and the colour.
    clock().advance(cycle == 1 ? kCycleTime / 2 : kCycleTime);
    EXPECT_EQ(indicator->cycleCount(), cycle % 5) << cycle;
    // Relies on the colour index cycling with period 4 while the count cycles with period 5.
    EXPECT_EQ(strokeColor(), colors[cycle % 4]) << cycle;
  }
  // After five cycles the outer layer starts again from no turn.
  clock().advance(0.001);
  const auto turn = LayerAnimations::of(*indicator->outerRotationLayer()).presentationValue("transform.rotation.z");
  // Cycle 0's outer rotation starts from 0 × 0.2π.
  EXPECT_NEAR(std::get<double>(*turn), 0, 0.01);
}

TEST_F(ActivityIndicatorTest, WithAColourGroupTheArcKeepsTheGroupsRegularTone) {
  show();
  indicator->setStrokeColorGroup(KRVColorGroup::zantorGreenColors());
  indicator->startAnimating();
  clock().advance(3 * kCycleTime);
  EXPECT_EQ(strokeColor(), *KRVColorGroup::zantorGreenColors()->regularColor());
  // The track uses the stroke colour at 0.3 alpha, widened from single precision.
  EXPECT_EQ(*indicator->trackLayer()->strokeColor(), strokeColor().withAlpha(static_cast<double>(0.3f)));
}

TEST_F(ActivityIndicatorTest, DeterminateProgressDrawsAtLeastOneStrokeAndAtMostTheCircle) {
  show();
  indicator->setIndicatorMode(KRVActivityIndicatorModeDeterminate);
  indicator->startAnimating();
  // Two seconds exceeds the longest fill here, which is 1 × 4/3 s.
  clock().advance(2);
  EXPECT_NEAR(shown("strokeEnd"), indicator->minStrokeDifference(), 1e-9);  // progress 0
  indicator->setProgress(5);
  // Progress clamps to [0, 1]; -1 and NaN both read back as 0.
  EXPECT_EQ(indicator->progress(), 1);
  clock().advance(2);
  EXPECT_NEAR(shown("strokeEnd"), 1, 1e-9);
  indicator->setProgress(-1);
  EXPECT_EQ(indicator->progress(), 0);
  indicator->setProgress(std::nan(""));
  EXPECT_EQ(indicator->progress(), 0);
  clock().advance(2);
  EXPECT_NEAR(shown("strokeEnd"), indicator->minStrokeDifference(), 1e-9);
  // No outer rotation runs in determinate mode here.
  EXPECT_FALSE(outerRotates());
}

TEST_F(ActivityIndicatorTest, AModeChangeWaitsForTheCycleAndThenCarriesTheArcToTheProgress) {
  show();
  indicator->setProgress(0.5);
  indicator->startAnimating();
  clock().advance(0.2);
  indicator->setIndicatorMode(KRVActivityIndicatorModeDeterminate);
  // The mode change leaves the running cycle alone: strokeEnd is still its half-cycle animation.
  EXPECT_EQ(strokeAnimation("strokeEnd")->duration(), static_cast<double>(2.0f / 3.0f));  // still the cycle's
  clock().advance(kCycleTime - 0.2);
  // Cycle 1 is next: a transition from its dot, not a plain progress step.
  EXPECT_EQ(indicator->cycleCount(), 1);
  const auto* transition = strokeAnimation("strokeEnd");
  ASSERT_NE(transition, nullptr);
  EXPECT_NEAR(std::get<double>(*transition->fromValue()), indicator->minStrokeDifference(), 1e-12);
  EXPECT_NEAR(std::get<double>(*transition->toValue()), 0.5, 1e-12);
  // T = 2 × (1 - 0.6 + 0.5) / 3.2 × cycle time.
  EXPECT_NEAR(transition->duration(), 2 * (1 - 0.6 + 0.5) / 3.2000000029802322 * kCycleTime, 1e-6);
  clock().advance(2);
  EXPECT_NEAR(shown("strokeEnd"), 0.5, 1e-9);
  EXPECT_NEAR(shown("strokeStart"), 0, 1e-9);
}

TEST_F(ActivityIndicatorTest, SwitchingToDeterminateBeforeCycleZeroDropsTheRotationsAndFillsFromTheTop) {
  show();
  // Cycle 4 ends by wrapping to 0, which takes the shortcut that drops the rotations.
  indicator->setCycleStart(4);
  indicator->setProgress(0.25);
  indicator->startAnimating();
  indicator->setIndicatorMode(KRVActivityIndicatorModeDeterminate);
  clock().advance(kCycleTime);
  EXPECT_EQ(indicator->cycleCount(), 0);
  EXPECT_FALSE(outerRotates());
  const auto* fill = strokeAnimation("strokeEnd");
  ASSERT_NE(fill, nullptr);
  // Starts from 0 rather than m, because the shortcut resets the progress before filling.
  EXPECT_EQ(std::get<double>(*fill->fromValue()), 0);
  EXPECT_EQ(std::get<double>(*fill->toValue()), 0.25);
  EXPECT_EQ(strokeAnimation("transform.rotation.z"), nullptr);
}

TEST_F(ActivityIndicatorTest, SwitchingBackWithoutProgressStartsARotationCycleAtOnce) {
  show();
  indicator->setIndicatorMode(KRVActivityIndicatorModeDeterminate);
  indicator->startAnimating();
  clock().advance(1);
  EXPECT_FALSE(outerRotates());
  indicator->setIndicatorMode(KRVActivityIndicatorModeIndeterminate);
  // lastProgress_ is at most m, so the switch starts cycle 0 at once, without a transition.
  EXPECT_TRUE(outerRotates());
  EXPECT_EQ(indicator->cycleCount(), 0);

  // With progress made, the head first runs on to the nearest cycle start at or past it.
  indicator->setIndicatorMode(KRVActivityIndicatorModeDeterminate);
  indicator->setProgress(0.5);
  // Four cycles' time lets the fill to 0.5 finish.
  clock().advance(4 * kCycleTime);
  indicator->setIndicatorMode(KRVActivityIndicatorModeIndeterminate);
  clock().advance(0);
  EXPECT_EQ(indicator->cycleCount(), 1);  // rot(1) = 0.6 is the nearest at or past 0.5 - m
  const auto* head = strokeAnimation("strokeEnd");
  ASSERT_NE(head, nullptr);
  // The head stops at the chosen start plus one stroke.
  EXPECT_NEAR(std::get<double>(*head->toValue()), 0.6 + indicator->minStrokeDifference(), 1e-6);
  clock().advance(2);
  // Then cycle 1 spins from there.
  const auto* spin = strokeAnimation("transform.rotation.z");
  ASSERT_NE(spin, nullptr);
  // Cycle 1's stroke rotation begins at 1 × π.
  EXPECT_EQ(std::get<double>(*spin->fromValue()), std::numbers::pi);
}

TEST_F(ActivityIndicatorTest, StoppingFadesOutAndTellsTheDelegateOnceAfterTheFade) {
  show();
  indicator->startAnimating();
  clock().advance(0.5);
  indicator->stopAnimating();
  // A second stop adds nothing; the delegate count below shows a single call.
  indicator->stopAnimating();
  EXPECT_FALSE(indicator->isAnimating());
  // The fade is still running at 0.05 s and is over by 0.15 s.
  clock().advance(0.05);
  EXPECT_EQ(delegate->finished, 0);
  clock().advance(0.1);
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_EQ(strokeAnimation("strokeEnd"), nullptr);
  clock().advance(2);
  EXPECT_EQ(delegate->finished, 1);
}

TEST_F(ActivityIndicatorTest, StartingWithinTheFadeCancelsItAndRestartsAtTheStartCycle) {
  show();
  indicator->setCycleStart(2);
  indicator->startAnimating();
  clock().advance(kCycleTime + 0.1);
  // Starting at cycle 2, one finished cycle makes the count 3.
  EXPECT_EQ(indicator->cycleCount(), 3);
  indicator->stopAnimating();
  clock().advance(0.05);
  indicator->startAnimating();
  // A restart during the fade resets the count to the start cycle, and the fade never reaches the
  // delegate.
  EXPECT_EQ(indicator->cycleCount(), 2);
  EXPECT_EQ(indicator->strokeLayer()->lineWidth(), 4);
  clock().advance(0.5);
  EXPECT_EQ(delegate->finished, 0);
  EXPECT_NE(strokeAnimation("strokeEnd"), nullptr);
}

TEST_F(ActivityIndicatorTest, AnImmediateStopTellsTheDelegateAtOnce) {
  show();
  indicator->startAnimating();
  indicator->stopAnimatingImmediately();
  // An immediate stop calls the delegate synchronously.
  EXPECT_EQ(delegate->finished, 1);
  indicator->stopAnimatingImmediately();
  indicator->stopAnimating();
  clock().advance(1);
  EXPECT_EQ(delegate->finished, 1);
}

TEST_F(ActivityIndicatorTest, ProgressReachedBeforeAStopIsWhereTheNextFillStarts) {
  show();
  indicator->setIndicatorMode(KRVActivityIndicatorModeDeterminate);
  indicator->setProgress(0.5);
  indicator->startAnimating();
  clock().advance(2);
  indicator->stopAnimatingImmediately();
  indicator->setProgress(0.8);
  indicator->startAnimating();
  const auto* fill = strokeAnimation("strokeEnd");
  ASSERT_NE(fill, nullptr);
  // lastProgress_ survives the immediate stop, so the new fill starts from 0.5.
  EXPECT_EQ(std::get<double>(*fill->fromValue()), 0.5);
  EXPECT_EQ(std::get<double>(*fill->toValue()), 0.8);
}

TEST_F(ActivityIndicatorTest, TheTrackIsHiddenUnlessAskedFor) {
  EXPECT_TRUE(indicator->trackLayer()->isHidden());
  indicator->setShowTrack(true);
  EXPECT_FALSE(indicator->trackLayer()->isHidden());
  EXPECT_EQ(KRVActivityIndicator::defaultHeight(), 24);
}

TEST_F(ActivityIndicatorTest, AnAppInTheBackgroundStopsSpinningAndStartsAgainInTheForeground) {
  ASSERT_FALSE(KRVActivityIndicator::isExtension());  // the test program is no extension
  show();
  indicator->startAnimating();
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(platform::kApplicationDidEnterBackgroundNotification);
  // Entering the background removes the animations but keeps the wish to animate.
  EXPECT_EQ(strokeAnimation("strokeEnd"), nullptr);
  EXPECT_TRUE(indicator->isAnimating());
  indicator->removeFromSuperview();
  window->addSubview(indicator);  // a window while in the background starts nothing
  EXPECT_EQ(strokeAnimation("strokeEnd"), nullptr);
  center.post(platform::kApplicationWillEnterForegroundNotification);
  clock().advance(0);  // the step cut short in the background completes at the next frame
  // The foreground restarts the chain, so a stroke step and the outer rotation are back.
  EXPECT_NE(strokeAnimation("strokeEnd"), nullptr);
  EXPECT_TRUE(outerRotates());
}

}  // namespace
