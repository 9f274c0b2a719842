// The flexible header as a view: defaults, heights, shadow, scroll phase, the status-bar hint's two
// setters, touches and rotation.
#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"

#include <gtest/gtest.h>

#include "components/FlexibleHeader/tests/FlexibleHeaderTestSupport.h"
#include "platform/base/assert.h"
#include "platform/ui/color/system_colors.h"
#include "platform/ui/control/button.h"

using flexible_header_test::trackedStage;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;
using Access = PVXFlexibleHeaderViewTestAccess;

namespace {

class FlexibleHeaderViewTest : public flexible_header_test::ClockTest {};

// A fresh header has minimum and maximum both at 76, so it has no collapsing range. The content
// view fills its bounds as a direct subview, and the shadow starts at zero while its visible
// opacity waits at 0.4.
TEST_F(FlexibleHeaderViewTest, ANewHeaderIs76PointsCanOverExtendAndShowsNoShadow) {
  auto header = PVXFlexibleHeaderView::make(Rect{0, 0, 375, 76});
  EXPECT_EQ(header->minimumHeight(), 76);
  EXPECT_EQ(header->maximumHeight(), 76);
  EXPECT_TRUE(header->canOverExtend());
  EXPECT_EQ(header->layer()->shadowOpacity(), 0);
  EXPECT_EQ(header->shadowIntensity(), 0);
  EXPECT_EQ(header->backgroundColor(), platform::ui::system_color::lightGray);
  EXPECT_EQ(header->visibleShadowOpacity(), 0.4f);
  EXPECT_EQ(header->shiftBehavior(), ZANFlexibleHeaderShiftBehaviorDisabled);
  EXPECT_TRUE(header->statusBarHintCanOverlapHeader());
  EXPECT_FALSE(header->isInFrontOfInfiniteContent());
  EXPECT_EQ(header->trackingScrollView(), nullptr);
  // sizeThatFits keeps the offered width of 320 but ignores the offered 500 height, answering with
  // the header's own 76.
  EXPECT_EQ(header->sizeThatFits({320, 500}), (Size{320, 76}));
  EXPECT_EQ(header->contentView()->frame(), header->bounds());
  EXPECT_EQ(header->contentView()->superview().get(), header.get());
}

// StepsCase in the tracking tests passes shift behaviors as the bare integers 0, 1 and 2, so these
// values must stay as they are.
TEST_F(FlexibleHeaderViewTest, TheExportedConstantsHaveTheirDocumentedValues) {
  EXPECT_EQ(ZANFlexibleHeaderShiftBehaviorDisabled, 0);
  EXPECT_EQ(ZANFlexibleHeaderShiftBehaviorEnabled, 1);
  EXPECT_EQ(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar, 2);
  EXPECT_EQ(ZANFlexibleHeaderScrollPhaseShifting, 0);
  EXPECT_EQ(ZANFlexibleHeaderScrollPhaseCollapsing, 1);
  EXPECT_EQ(ZANFlexibleHeaderScrollPhaseOverExtending, 2);
}

// Only crossing drags the other bound. A minimum of 100 lifts the 76 maximum, and a maximum of 50
// pulls the 100 minimum down. Raising the maximum to 120 afterwards leaves the minimum at 50.
TEST_F(FlexibleHeaderViewTest, MinimumAndMaximumHeightPullEachOther) {
  auto header = PVXFlexibleHeaderView::make(Rect{0, 0, 375, 76});
  header->setMinimumHeight(100);
  EXPECT_EQ(header->maximumHeight(), 100);
  header->setMaximumHeight(50);
  EXPECT_EQ(header->minimumHeight(), 50);
  header->setMaximumHeight(120);
  EXPECT_EQ(header->minimumHeight(), 50);
}

// The stage starts with a 76-point header, so an offset of -30 is 46 points past rest. A new 124
// maximum resets the top inset to 124 but keeps the offset. At -200 with a 76 maximum the content
// is pulled far down. Growing to 100 moves it to the new rest of -100, and the header is then 100
// tall.
TEST_F(FlexibleHeaderViewTest, ANewMaximumIsInjectedAnewAndTheContentKeepsItsPlace) {
  auto stage = trackedStage();
  stage->list->setContentOffset({0, -30});
  stage->header->setMaximumHeight(124);
  EXPECT_EQ(stage->list->contentInset().top, 124);
  EXPECT_EQ(stage->list->contentOffset().y, -30);
  // Content resting at the old top is not left above the new one.
  stage->header->setMaximumHeight(76);
  stage->list->setContentOffset({0, -200});
  stage->header->setMaximumHeight(100);
  EXPECT_EQ(stage->list->contentInset().top, 100);
  EXPECT_EQ(stage->list->contentOffset().y, -100);
  EXPECT_EQ(stage->header->bounds().height(), 100);
}

// Intensity is the scrolled distance over 8, capped at 1, so 4 points give 0.5. The layer's
// opacity is that intensity times the default visible opacity of 0.4, giving 0.2 for 4 points.
TEST_F(FlexibleHeaderViewTest, TheShadowGrowsOverTheFirstEightPointsOfContentUnderTheHeader) {
  struct Case {
    double scrolled, intensity;
  };
  for (const Case& c : {Case{0, 0}, Case{4, 0.5}, Case{8, 1}, Case{30, 1}}) {
    SCOPED_TRACE(c.scrolled);
    auto stage = trackedStage();
    stage->list->setContentOffset({0, -76 + c.scrolled});
    EXPECT_DOUBLE_EQ(stage->header->shadowIntensity(), c.intensity);
    EXPECT_NEAR(stage->header->layer()->shadowOpacity(), 0.4 * c.intensity, 1e-6);
  }
}

// Even at rest, with nothing scrolled under it, the infinite-content flag forces full intensity.
TEST_F(FlexibleHeaderViewTest, InFrontOfInfiniteContentTheFullShadowShows) {
  auto stage = trackedStage();
  stage->header->setInFrontOfInfiniteContent(true);
  EXPECT_DOUBLE_EQ(stage->header->shadowIntensity(), 1);
  EXPECT_NEAR(stage->header->layer()->shadowOpacity(), 0.4, 1e-6);
}

// Once the header tracks no scroll view, its opacity follows setVisibleShadowOpacity directly,
// with no scroll distance involved.
TEST_F(FlexibleHeaderViewTest, WithoutAScrollViewTheHeaderShowsThePlainShadow) {
  auto stage = trackedStage();
  stage->header->setTrackingScrollView(nullptr);
  kit_test::wait(0.3);  // the switch animates
  EXPECT_NEAR(stage->header->layer()->shadowOpacity(), 0.4, 1e-6);
  stage->header->setVisibleShadowOpacity(0.2f);
  EXPECT_NEAR(stage->header->layer()->shadowOpacity(), 0.2, 1e-6);
}

// At offset -72, 4 points sit under the 76-point header, so the callback hears 0.5. The header's
// own layer stays at zero opacity. The host layer sits two levels below the header's layer, and
// passing nullptr detaches it.
TEST_F(FlexibleHeaderViewTest, AHostShadowLayerReplacesTheBuiltInShadowAndHearsTheIntensity) {
  auto stage = trackedStage();
  auto shadow = std::make_shared<platform::ui::Layer>();
  std::vector<double> heard;
  stage->header->setShadowLayer(shadow, [&](const std::shared_ptr<platform::ui::Layer>& layer, double intensity) {
    EXPECT_EQ(layer, shadow);
    heard.push_back(intensity);
  });
  stage->list->setContentOffset({0, -72});
  ASSERT_FALSE(heard.empty());
  EXPECT_DOUBLE_EQ(heard.back(), 0.5);
  EXPECT_EQ(stage->header->layer()->shadowOpacity(), 0);
  EXPECT_EQ(shadow->superlayer()->superlayer(), stage->header->layer());

  stage->header->setShadowLayer(nullptr);
  EXPECT_EQ(shadow->superlayer(), nullptr);
}

// Shifting 38 of 76 points gives 0.5. Collapsing reports the height, 100, with the percentage (100
// - 76) / (124 - 76) = 0.5. Over-extending reports 186 with the percentage 186 / 124 = 1.5.
TEST_F(FlexibleHeaderViewTest, TheScrollPhaseFollowsTheFrame) {
  struct Case {
    const char* name;
    double maximum;
    std::int64_t behavior;
    double offset;
    std::int64_t phase;
    double value, percentage;
  };
  const Case cases[] = {
      {"shifted up by 38", 76, ZANFlexibleHeaderShiftBehaviorEnabled, -38, ZANFlexibleHeaderScrollPhaseShifting, 38, 0.5},
      {"100 of 76 to 124", 124, ZANFlexibleHeaderShiftBehaviorDisabled, -100, ZANFlexibleHeaderScrollPhaseCollapsing, 100, 0.5},
      {"186 over 124", 124, ZANFlexibleHeaderShiftBehaviorDisabled, -186, ZANFlexibleHeaderScrollPhaseOverExtending, 186, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = trackedStage();
    stage->header->setMaximumHeight(c.maximum);
    stage->header->setShiftBehavior(c.behavior);
    stage->header->setStatusBarHintCanOverlapHeader(false);  // no 20-point strip under the status bar
    stage->list->setContentOffset({0, c.offset});
    EXPECT_EQ(stage->header->scrollPhase(), c.phase);
    EXPECT_DOUBLE_EQ(stage->header->scrollPhaseValue(), c.value);
    EXPECT_DOUBLE_EQ(stage->header->scrollPhasePercentage(), c.percentage);
  }
}

// With the hint allowed, the accumulator stops at 76 - 20 = 56. Shifting off then leaves a
// 20-point strip at frame y -56, and the header stays visible under both behaviors.
TEST_F(FlexibleHeaderViewTest, WithTheStatusBarHintTheHeaderLeavesTwentyPointsOnScreen) {
  for (std::int64_t behavior : {ZANFlexibleHeaderShiftBehaviorDisabled, ZANFlexibleHeaderShiftBehaviorEnabled}) {
    SCOPED_TRACE(behavior);
    auto stage = trackedStage();
    stage->header->setShiftBehavior(behavior);
    EXPECT_EQ(Access::accumulatorMax(*stage->header), 56);
    stage->header->shiftHeaderOffScreenAnimated(false);
    EXPECT_EQ(stage->header->frame(), (Rect{0, -56, 375, 76}));
    EXPECT_FALSE(stage->header->isHidden());
  }
}

// Without the hint strip, the whole 76 points go off screen and the header hides. Shifting back on
// restores y 0 and unhides it.
TEST_F(FlexibleHeaderViewTest, AHeaderFullyShiftedOffHidesItself) {
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->header->shiftHeaderOffScreenAnimated(false);
  EXPECT_EQ(stage->header->frame().minY(), -76);
  EXPECT_TRUE(stage->header->isHidden());
  stage->header->shiftHeaderOnScreenAnimated(false);
  EXPECT_EQ(stage->header->frame().minY(), 0);
  EXPECT_FALSE(stage->header->isHidden());
}

// The lower-case setter also re-enables the shifter by the hint and settles the header; the
// property setter only stores.
TEST_F(FlexibleHeaderViewTest, OnlyTheLowerCaseHintSetterUpdatesTheShifterAndSettles) {
  for (bool lowerCase : {false, true}) {
    SCOPED_TRACE(lowerCase ? "setstatusBarHintCanOverlapHeader" : "setStatusBarHintCanOverlapHeader");
    auto stage = trackedStage();
    auto& header = *stage->header;
    header.setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
    stage->list->setContentOffset({0, -66});  // shifted by 10: the status bar picture goes along
    ASSERT_EQ(Access::accumulator(header), 10);
    ASSERT_TRUE(header.prefersStatusBarHidden());
    ASSERT_NE(Access::shifter(header).statusBarReplicaView(), nullptr);

    if (lowerCase)
      header.setstatusBarHintCanOverlapHeader(false);
    else
      header.setStatusBarHintCanOverlapHeader(false);
    EXPECT_FALSE(header.statusBarHintCanOverlapHeader());
    // The half second lets the settle started by the lower-case setter finish, so its accumulator
    // reads the final 0.
    kit_test::wait(0.5);
    EXPECT_EQ(Access::shifter(header).isEnabled(), !lowerCase);
    EXPECT_EQ(header.prefersStatusBarHidden(), !lowerCase);
    EXPECT_EQ(Access::shifter(header).statusBarReplicaView() != nullptr, !lowerCase);
    EXPECT_EQ(Access::accumulator(header), lowerCase ? 0 : 10);
  }
}

// Once shifting starts at offset -66, 10 points in, the status bar's picture is a 375 by 20
// subview at the header's top. It moves with the header.
TEST_F(FlexibleHeaderViewTest, TheStatusBarPictureRidesInTheHeader) {
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->list->setContentOffset({0, -66});
  const auto& picture = Access::shifter(*stage->header).statusBarReplicaView();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->superview(), stage->header);
  EXPECT_EQ(picture->frame(), (Rect{0, 0, 375, 20}));
}

// Touches on the header's plain background fall through to the list, a button keeps its own, and a
// plain subview catches them until forwarded. Once the header tracks no scroll view, its
// background answers no hit at all.
TEST_F(FlexibleHeaderViewTest, TouchesOnTheBackgroundGoToTheScrollViewAndOnAButtonToTheButton) {
  auto stage = trackedStage();
  auto button = std::make_shared<platform::ui::Button>(Rect{300, 30, 60, 40});
  stage->header->contentView()->addSubview(button);
  auto badge = std::make_shared<View>(Rect{10, 30, 40, 40});
  stage->header->contentView()->addSubview(badge);

  EXPECT_EQ(stage->view->hitTest({150, 40}), stage->list);
  EXPECT_EQ(stage->view->hitTest({320, 40}), button);
  EXPECT_EQ(stage->view->hitTest({20, 40}), badge);
  stage->header->forwardTouchEventsForView(badge);
  EXPECT_EQ(stage->view->hitTest({20, 40}), stage->list);
  stage->header->stopForwardingTouchEventsForView(badge);
  EXPECT_EQ(stage->view->hitTest({20, 40}), badge);

  stage->header->setTrackingScrollView(nullptr);
  EXPECT_EQ(stage->header->hitTest({150, 40}), nullptr);
}

// ScopedThrowingAssertions turns failed assertions into platform::AssertionFailure throws, so the
// failing calls can be caught. Each will/did pair must balance: did or is-changing without will
// fails, and so does a second will.
TEST_F(FlexibleHeaderViewTest, UnbalancedRotationCallsAreProgrammingErrors) {
  platform::ScopedThrowingAssertions throwing;
  auto header = PVXFlexibleHeaderView::make(Rect{0, 0, 375, 76});
  try {
    header->interfaceOrientationDidChange();
    FAIL() << "no assertion";
  } catch (const platform::AssertionFailure& failure) {
    EXPECT_EQ(failure.message(),
              "Call to PVXFlexibleHeaderView::interfaceOrientationDidChange not matched by a call to "
              "interfaceOrientationWillChange.");
    EXPECT_NE(std::string(failure.site().file).find("PVXFlexibleHeaderView.cpp"), std::string::npos);
  }
  EXPECT_THROW(header->interfaceOrientationIsChanging(), platform::AssertionFailure);

  header->interfaceOrientationWillChange();
  EXPECT_NO_THROW(header->interfaceOrientationIsChanging());
  EXPECT_THROW(header->interfaceOrientationWillChange(), platform::AssertionFailure);
  EXPECT_NO_THROW(header->interfaceOrientationDidChange());
  // A size change without a running transition is balanced at once.
  EXPECT_NO_THROW(header->viewWillTransitionToSize({667, 375}, nullptr));
  EXPECT_NO_THROW(header->interfaceOrientationWillChange());
}

// During a rotation, even a 176-point content move leaves the accumulator at 0. The header stays
// at y 0 after the rotation ends too.
TEST_F(FlexibleHeaderViewTest, ARotationIsNotTakenForAScroll) {
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->header->interfaceOrientationWillChange();
  stage->list->setContentOffset({0, 100});
  EXPECT_EQ(Access::accumulator(*stage->header), 0);
  stage->header->interfaceOrientationDidChange();
  EXPECT_EQ(Access::accumulator(*stage->header), 0);
  EXPECT_EQ(stage->header->frame().minY(), 0);
}

// Both offsets over-extend the 76-point header, to 100 and then 90 tall, so two frame changes
// reach the delegate.
TEST_F(FlexibleHeaderViewTest, TheDelegateHearsEveryFrameChange) {
  struct Delegate : PVXFlexibleHeaderViewDelegate {
    int frames = 0;
    void flexibleHeaderViewNeedsStatusBarAppearanceUpdate(PVXFlexibleHeaderView&) override {}
    void flexibleHeaderViewFrameDidChange(PVXFlexibleHeaderView&) override { ++frames; }
  };
  auto stage = trackedStage();
  auto delegate = std::make_shared<Delegate>();
  stage->header->setDelegate(delegate);
  stage->list->setContentOffset({0, -100});
  stage->list->setContentOffset({0, -90});
  EXPECT_EQ(delegate->frames, 2);
}

}  // namespace
