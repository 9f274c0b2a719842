// The flexible header following its tracking scroll view: injected insets, the shift accumulator
// under scroll steps, drag targets, settling and switching scroll views.
#include <gtest/gtest.h>

#include <cmath>

#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"
#include "components/FlexibleHeader/tests/FlexibleHeaderTestSupport.h"

using flexible_header_test::trackedStage;
using platform::ui::EdgeInsets;
using platform::ui::Point;
using platform::ui::ScrollView;
using Access = PVXFlexibleHeaderViewTestAccess;

namespace {

// Adds nothing of its own to the shared ClockTest fixture.
class FlexibleHeaderTrackingTest : public flexible_header_test::ClockTest {};

// A header shifted up has a negative frame y, so negating it gives the points moved off screen.
double visibleShift(const PVXFlexibleHeaderView& header) { return -header.frame().minY(); }

// The header adds 76 to whatever top inset it finds, so 20 becomes 96, and it takes exactly that
// back when it leaves. The stage's list returns to 0 and the first view returns to 20.
TEST_F(FlexibleHeaderTrackingTest, TheHeaderAddsItsHeightToTheTrackedScrollViewsInsetAndTakesItBack) {
  auto stage = trackedStage();
  auto first = std::make_shared<ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  first->setContentInset(EdgeInsets{20, 0, 0, 0});
  stage->header->setTrackingScrollView(first);
  EXPECT_EQ(stage->list->contentInset().top, 0);
  EXPECT_EQ(first->contentInset().top, 96);

  auto second = std::make_shared<ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  stage->header->setTrackingScrollView(second);
  EXPECT_EQ(first->contentInset().top, 20);
  EXPECT_EQ(first->scrollIndicatorInsets().top, 0);
  EXPECT_EQ(second->contentInset().top, 76);

}

// A shared header adds its inset once per scroll view and never removes it. Tracking each view
// twice still leaves 76 in each, not 152.
TEST_F(FlexibleHeaderTrackingTest, AHeaderSharedWithManyScrollViewsLeavesItsInsetInEach) {
  auto header = PVXFlexibleHeaderView::make(platform::ui::Rect{0, 0, 375, 76});
  header->setSharedWithManyScrollViews(true);
  auto first = std::make_shared<ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  auto second = std::make_shared<ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  for (const auto& next : {first, second, first, second}) header->setTrackingScrollView(next);
  EXPECT_EQ(first->contentInset().top, 76);
  EXPECT_EQ(second->contentInset().top, 76);
}

// Scroll steps are distances from rest (content at its top); positive scrolls the content up.
struct StepsCase {
  const char* name;
  std::int64_t behavior;
  bool canOverExtend;
  std::vector<double> steps;
  // The accumulator can run past the visible shift. With behavior 2, going 500 up and 100 back
  // leaves 151, and another 100 back leaves 51. The shown shift stays capped at 76 until the
  // accumulator falls below it. With behavior 1 and the hint, 100 up accumulates 100 but shows
  // only 56.
  double accumulator, shift, height;
};

TEST_F(FlexibleHeaderTrackingTest, ScrollStepsMoveTheAccumulatorTheShiftAndTheHeight) {
  const StepsCase cases[] = {
      {"at rest", 0, true, {0}, 0, 0, 76},
      {"pulled down 30", 0, true, {-30}, 0, 0, 106},
      {"pulled down 30 without over-extension", 0, false, {-30}, 0, 0, 76},
      {"shift 2: 100 up", 2, true, {100}, 100, 76, 76},
      {"shift 2: 500 up, 100 back", 2, true, {500, 400}, 151, 76, 76},
      {"shift 2: 500 up, 200 back", 2, true, {500, 400, 300}, 51, 51, 76},
      {"shift 1 with the hint: 100 up", 1, true, {100}, 100, 56, 76},
      {"shift 2: 40 up, the header follows", 2, true, {40}, 40, 40, 76},
      {"shift 2: 100 up, back to rest", 2, true, {100, 0}, 0, 0, 76},
      {"no shift: 100 up", 0, true, {100}, 0, 0, 76},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stage = trackedStage();
    stage->header->setShiftBehavior(c.behavior);
    stage->header->setCanOverExtend(c.canOverExtend);
    // Rest is at -76 because of the injected 76-point inset, so each step is added to it.
    for (double step : c.steps) stage->list->setContentOffset({0, -76 + step});
    EXPECT_DOUBLE_EQ(Access::accumulator(*stage->header), c.accumulator);
    EXPECT_DOUBLE_EQ(visibleShift(*stage->header), c.shift);
    EXPECT_DOUBLE_EQ(stage->header->bounds().height(), c.height);
  }
}

// A paging list at offset 24, 100 points past rest, leaves the accumulator at 0. It also declines
// to redirect a drag and does not hide the status bar when collapsed.
TEST_F(FlexibleHeaderTrackingTest, PagingScrollViewsNeverShiftTheHeader) {
  auto stage = trackedStage();
  stage->list->setPagingEnabled(true);
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->list->setContentOffset({0, 24});
  EXPECT_EQ(Access::accumulator(*stage->header), 0);
  EXPECT_EQ(visibleShift(*stage->header), 0);
  Point target{0, -30};
  EXPECT_FALSE(stage->header->trackingScrollViewWillEndDraggingWithVelocity({0, 0}, target));
  EXPECT_FALSE(stage->header->hidesStatusBarWhenCollapsed());
}

TEST_F(FlexibleHeaderTrackingTest, ADragNeverRestsWithTheHeaderHalfRevealed) {
  struct Case {
    const char* name;
    double lastMove;  // the content's last move while the finger was down
    double redirected;
  };
  for (const Case& c : {Case{"last moved down", -12, -76}, Case{"last moved up", 12, 0}}) {
    SCOPED_TRACE(c.name);
    auto stage = trackedStage();
    stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
    stage->list->setContentOffset({0, -40});
    ASSERT_TRUE(stage->list->beginDragging());
    // The two moves around -40 make the content's last move while dragging equal to lastMove.
    stage->list->setContentOffset({0, -40 - c.lastMove / 2});
    stage->list->setContentOffset({0, -40 + c.lastMove / 2});
    // Offset -30 is 46 points past rest, so 30 of the 76 points show. A last move down redirects
    // the target to -76, revealing all of it, and a last move up redirects it to 0, hiding it.
    Point target{0, -30};  // 30 of 76 points revealed
    EXPECT_TRUE(stage->header->trackingScrollViewWillEndDraggingWithVelocity({0, 0}, target));
    EXPECT_EQ(target.y, c.redirected);
    stage->list->cancelDragging();
  }
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  // A target above rest already shows the whole header, so nothing is redirected and the point is
  // left at -90.
  Point fullyRevealed{0, -90};
  EXPECT_FALSE(stage->header->trackingScrollViewWillEndDraggingWithVelocity({0, 0}, fullyRevealed));
  EXPECT_EQ(fullyRevealed.y, -90);
}

TEST_F(FlexibleHeaderTrackingTest, AHeaderLeftPartlyShiftedSettlesByHowFarItWent) {
  struct Case {
    double shiftedBy, settledAt;
  };
  for (const Case& c : {Case{60, 76}, Case{50, 0}}) {
    SCOPED_TRACE(c.shiftedBy);
    auto stage = trackedStage();
    stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
    stage->list->setContentOffset({0, -76 + 500});                       // far up: the header is off
    // Coming back 251 - shiftedBy from the far-up position leaves the accumulator at shiftedBy.
    // With 60 of 76 off the header settles off at 76, and with 50 off it settles back on at 0.
    stage->list->setContentOffset({0, -76 + 500 - (251 - c.shiftedBy)});  // back until it shows partly
    ASSERT_DOUBLE_EQ(Access::accumulator(*stage->header), c.shiftedBy);
    stage->header->trackingScrollViewDidEndDecelerating();
    EXPECT_TRUE(Access::isSettling(*stage->header));
    kit_test::wait(1);
    EXPECT_DOUBLE_EQ(Access::accumulator(*stage->header), c.settledAt);
    EXPECT_DOUBLE_EQ(visibleShift(*stage->header), c.settledAt);
    EXPECT_FALSE(Access::isSettling(*stage->header));
  }
}

TEST_F(FlexibleHeaderTrackingTest, ADragEndingWithoutDecelerationSettlesAPartlyShiftedHeader) {
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->list->setContentOffset({0, -76 + 500});
  stage->list->setContentOffset({0, -76 + 500 - 191});  // 60 of 76 points off
  // Unlike the decelerated case above, where 60 off settled at 76, ending the drag directly brings
  // the header back to 0.
  stage->header->trackingScrollViewDidEndDraggingWillDecelerate(true);
  EXPECT_FALSE(Access::isSettling(*stage->header));  // the deceleration decides later
  stage->header->trackingScrollViewDidEndDraggingWillDecelerate(false);
  EXPECT_TRUE(Access::isSettling(*stage->header));
  kit_test::wait(1);
  EXPECT_EQ(Access::accumulator(*stage->header), 0);  // no drag asked for it to hide
}

// Each frame removes 12 times the frame interval of the remaining distance from the accumulator.
// After 29 frames it is still above 0.1, and on the 30th it lands within 0.1, snapping to exactly
// 0 and ending the settle.
TEST_F(FlexibleHeaderTrackingTest, TheSettleCoversTwelveFrameDurationsOfTheDistanceAndSnaps) {
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->header->shiftHeaderOffScreenAnimated(false);
  ASSERT_EQ(Access::accumulator(*stage->header), 76);
  stage->header->shiftHeaderOnScreenAnimated(true);
  const double frame = kit_test::clock().frameInterval();
  double expected = 76;
  for (int step = 0; step < 29; ++step) {
    kit_test::clock().advance(frame);
    expected -= expected * 12 * frame;
    ASSERT_NEAR(Access::accumulator(*stage->header), expected, 1e-9) << "frame " << step;
  }
  EXPECT_GT(expected, 0.1);
  EXPECT_TRUE(Access::isSettling(*stage->header));
  kit_test::clock().advance(frame);  // within 0.1 of the target now: snapped
  EXPECT_EQ(Access::accumulator(*stage->header), 0);
  EXPECT_FALSE(Access::isSettling(*stage->header));
}

TEST_F(FlexibleHeaderTrackingTest, SwitchingScrollViewsStopsARunningSettle) {
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->header->shiftHeaderOffScreenAnimated(true);
  ASSERT_TRUE(Access::isSettling(*stage->header));
  // Tracking any new scroll view ends a running settle at once.
  stage->header->setTrackingScrollView(std::make_shared<ScrollView>(platform::ui::Rect{0, 0, 375, 667}));
  EXPECT_FALSE(Access::isSettling(*stage->header));
}

TEST_F(FlexibleHeaderTrackingTest, AReleasedHeaderGetsNoMoreFrames) {
  auto stage = trackedStage();
  stage->header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  stage->header->shiftHeaderOffScreenAnimated(true);
  std::weak_ptr<PVXFlexibleHeaderView> weak = stage->header;
  stage->header->removeFromSuperview();
  stage->header.reset();
  // The weak pointer expiring shows that the running settle does not keep the header alive.
  EXPECT_TRUE(weak.expired());
  kit_test::wait(1);  // a frame reaching the released header would fail under the sanitizers
}

// Adding 20 to the top inset inside changeContentInsets moves the offset from -50 to -70, so the
// content keeps its place on screen. The header is not over-extended by the change and stays 76
// tall.
TEST_F(FlexibleHeaderTrackingTest, InsetChangesKeepTheContentInPlace) {
  auto stage = trackedStage();
  stage->list->setContentOffset({0, -50});
  stage->header->changeContentInsets([&] {
    auto inset = stage->list->contentInset();
    inset.top += 20;
    stage->list->setContentInset(inset);
  });
  EXPECT_EQ(stage->list->contentOffset().y, -70);
  EXPECT_EQ(stage->header->bounds().height(), 76);
}

// The next view gets the 76-point inset and the current offset of -100 before tracking moves to
// it. Its 5000-point content size keeps that offset within reach.
TEST_F(FlexibleHeaderTrackingTest, ASharedHeaderPreparesTheNextScrollViewToMatchIt) {
  auto stage = trackedStage();
  stage->header->setSharedWithManyScrollViews(true);
  stage->list->setContentOffset({0, -100});
  auto next = std::make_shared<ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  next->setContentSize({375, 5000});
  stage->header->trackingScrollWillChangeToScrollView(next);
  EXPECT_EQ(next->contentInset().top, 76);
  EXPECT_EQ(next->contentOffset().y, -100);
}

// Inside its own scroll view the header is moved by a transform equal to the offset, 30, so it
// stays pinned at the top. It is kept the last subview, in front of content added after it.
TEST_F(FlexibleHeaderTrackingTest, AHeaderInsideItsScrollViewStaysAtTheTopAboveTheContent) {
  auto stage = trackedStage();
  stage->list->addSubview(stage->header);
  stage->list->addSubview(std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 375, 40}));
  stage->list->setContentOffset({0, 30});
  EXPECT_EQ(stage->header->transform().ty, 30);
  EXPECT_EQ(stage->list->subviews().back(), stage->header);
}

}  // namespace
