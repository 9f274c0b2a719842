// The header controller on the animation clock: shrinking, following and snapping with the content's
// scrolling, hiding and showing with the status bar, and the durations of its animations.
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/gesture/gesture_recognizer.h"
#include "uikit/Navigation/tests/HeaderControllerTestSupport.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

using navigation_test::animationClock;
using platform::ui::GestureRecognizerState;
using platform::ui::Interface;
using platform::ui::LayerAnimations;
using platform::ui::Rect;
using platform::ui::ScrollView;
using platform::ui::Transform3D;
using platform::ui::ViewController;

namespace {

// Fixture on the manual animation clock. Each test calls make() to build its own screen,
// navigation controller, header controller and scroll view. TearDown clears the navigation's two
// callbacks before releasing the controller, because both lambdas hold a raw pointer to it.
class ZANNavigationHeaderControllerTest : public navigation_test::ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // The shared Interface carries status-bar state across tests, so it is reset both before and
    // after each one.
    Interface::shared().reset();
  }
  void TearDown() override {
    if (navigation) {
      navigation->onSetBarHidden = nullptr;
      navigation->statusBarHidden = nullptr;
    }
    controller.reset();
    Interface::shared().reset();
    ManualClockTest::TearDown();
  }

  // Order matters here: the screen is pushed before the header controller is built on it. The
  // callbacks are wired before loadViewIfNeeded, so the navigation's bar-hide requests and
  // status-bar queries already reach the controller.
  void make(std::shared_ptr<ZANNavigationStyle> style) {
    screen = std::make_shared<ViewController>();
    navigation = std::make_shared<navigation_test::HeaderNavigationController>();
    navigation->pushViewController(screen, false);
    controller = std::make_shared<navigation_test::SteeredHeaderController>(screen, style);
    auto* raw = controller.get();
    // Capturing the raw pointer, not the shared_ptr, keeps the navigation from holding the
    // controller alive after controller.reset().
    navigation->onSetBarHidden = [raw](bool hidden, bool animated) { raw->setHeaderViewHidden(hidden, animated); };
    navigation->statusBarHidden = [raw] { return raw->prefersStatusBarHidden(); };
    // This is the full height of the header. With growingStyle(1) or (2) it is 152, and the header
    // shrinks toward 76.
    const double height = style->computedHeaderMaximumHeight();
    // Placed as a transition places it: bounds and centre, whatever its translation.
    controller->headerView()->setBounds(Rect{0, 0, 375, height});
    // A centre at half the height puts the frame's top at y 0, so headerOffset() measures the
    // transform alone.
    controller->headerView()->setCenter({187.5, height / 2});
    navigation->loadViewIfNeeded();
    // The scroll view's top inset equals the header height. For example, longScrollView(76) puts
    // delta -39 at contentOffset.y -115, and longScrollView(152) puts delta 0 at -152.
    scroll = navigation_test::longScrollView(height);
  }
  // Scrolls so that the content delta is `delta` and lets the follow animations end.
  void scrollToDelta(double delta) {
    // Delta is measured from the top inset. With an inset of 152, delta 30 sets contentOffset.y to
    // -122.
    scroll->setContentOffset({0, delta - scroll->contentInset().top});
    // The controller is told directly, as no real scroll event is delivered.
    controller->scrollViewContentOffsetDidChange(*scroll, scroll->contentOffset());
  }
  // The default of 0.5 s outlasts the longest animation these tests use, which is the 0.3 s snap
  // or hide.
  void settle(double seconds = 0.5) { animationClock().advance(seconds); }
  double headerHeight() const { return controller->headerView()->bounds().size.height; }
  // This reads the model transform, not the presentation value. An animated move therefore shows
  // its target at once, as in the -152 checked right after an animated hide.
  double headerOffset() const { return controller->headerView()->layer()->transform().affine().ty; }
  // The velocity is set first, then a Began and an Ended, so the controller sees one whole pan
  // ending at that speed. In these tests -250 hides the header and +250 shows it.
  void endDrag(double velocity) {
    controller->velocity = velocity;
    controller->scrollViewPanStateDidChange(*scroll, GestureRecognizerState::Began);
    controller->scrollViewPanStateDidChange(*scroll, GestureRecognizerState::Ended);
  }

  std::shared_ptr<ViewController> screen;
  std::shared_ptr<navigation_test::HeaderNavigationController> navigation;
  std::shared_ptr<navigation_test::SteeredHeaderController> controller;
  std::shared_ptr<ScrollView> scroll;
};

// A shrinking-only style takes height 152 - delta, clamped to [76, 152]. So 30 gives 122, 100
// clamps to 76, -25 clamps to 152, and 10 gives 142.
TEST_F(ZANNavigationHeaderControllerTest, AShrinkingHeaderFollowsTheContentBetweenItsHeights) {
  struct Case {
    double delta, height;
  };
  make(navigation_test::growingStyle(1));
  for (const Case& c : {Case{30, 122}, Case{100, 76}, Case{-25, 152}, Case{76, 76}, Case{10, 142}}) {
    SCOPED_TRACE(c.delta);
    scrollToDelta(c.delta);
    EXPECT_DOUBLE_EQ(headerHeight(), c.height);  // a shrinking-only header changes height at once
    EXPECT_DOUBLE_EQ(headerOffset(), 0);
    EXPECT_DOUBLE_EQ(controller->transformedHeaderOrigin().y, 0);
    EXPECT_FALSE(controller->isStatusBarHidden());
  }
}

// The hiding style first shrinks to 76, then moves the header up with any further scrolling, down
// to -76 at most.
TEST_F(ZANNavigationHeaderControllerTest, AHidingHeaderMovesWithTheContentAndNeverMoreThanItsHeight) {
  make(navigation_test::growingStyle(2));
  scrollToDelta(600);
  settle();
  EXPECT_DOUBLE_EQ(headerHeight(), 76);
  EXPECT_DOUBLE_EQ(headerOffset(), -76);
  EXPECT_TRUE(controller->isStatusBarHidden());
  // Back up in small steps until the shrunk header shows fully again.
  for (double delta = 580; delta >= 524; delta -= 19) scrollToDelta(delta), settle();
  // Stepping back from 580 by 19 visits 580, 561 and 542, and then this call lands exactly on 524.
  scrollToDelta(524);
  settle();
  EXPECT_DOUBLE_EQ(headerOffset(), 0);
  EXPECT_FALSE(controller->isStatusBarHidden());

  struct Step {
    double delta, offset;
  };
  // The offset follows each change in delta and is clamped to [-76, 0]. From 524, a move to 544
  // gives -20. Going on to 644 would give -120 but stops at -76. Backing up 20 points to 624 then
  // gives -56, not -100.
  for (const Step& s : {Step{544, -20}, Step{644, -76}, Step{624, -56}, Step{604, -36}}) {
    SCOPED_TRACE(s.delta);
    scrollToDelta(s.delta);
    settle();
    EXPECT_DOUBLE_EQ(headerOffset(), s.offset);
    EXPECT_DOUBLE_EQ(headerHeight(), 76);
  }
}

TEST_F(ZANNavigationHeaderControllerTest, AFastDragEndHidesOrShowsTheAutoHidingHeader) {
  make(navigation_test::growingStyle(3));
  EXPECT_TRUE(controller->isHeaderViewHidden());  // an auto-hiding header starts hidden
  controller->setHeaderViewHidden(false, false);
  scrollToDelta(700);
  // From the fully-up -76 at delta 700, backing up 60 points shows 60 of them: -76 + 60 = -16.
  scrollToDelta(640);
  settle();
  ASSERT_DOUBLE_EQ(headerOffset(), -16);

  endDrag(-250);
  settle();
  EXPECT_TRUE(controller->isHeaderViewHidden());
  // A header hidden this way sits a full maximum height up, 152, not just its shrunk 76.
  EXPECT_DOUBLE_EQ(headerOffset(), -152);  // a hidden header sits a full maximum height up
  // The drag ended in the header's region: scrolling is ignored until the next drag starts.
  scrollToDelta(600);
  EXPECT_DOUBLE_EQ(headerOffset(), -152);

  endDrag(250);
  settle();
  EXPECT_FALSE(controller->isHeaderViewHidden());
  EXPECT_DOUBLE_EQ(headerOffset(), 0);
}

TEST_F(ZANNavigationHeaderControllerTest, ASlowDragEndSnapsTheHeaderByHowMuchOfItShows) {
  struct Case {
    double visible;  // points of the shrunk header showing when the drag ends
    double offsetAfter;
  };
  // A slow end snaps by whether more than half of the shrunk 76 points shows. 46 and 39 snap to 0,
  // while 38 (exactly half) and 26 snap up to -76.
  for (const Case& c : {Case{46, 0}, Case{39, 0}, Case{26, -76}, Case{38, -76}}) {
    SCOPED_TRACE(c.visible);
    // Each case builds a fresh controller, so no follow state carries over between cases.
    make(navigation_test::growingStyle(3));
    controller->setHeaderViewHidden(false, false);
    scrollToDelta(700);
    // Backing up `visible` points from the fully-up position at delta 700 leaves the offset at
    // visible - 76.
    scrollToDelta(700 - c.visible);
    settle();
    ASSERT_DOUBLE_EQ(headerOffset(), c.visible - 76);
    endDrag(150);
    settle();
    EXPECT_FALSE(controller->isHeaderViewHidden());
    EXPECT_DOUBLE_EQ(headerOffset(), c.offsetAfter);
    // A header snapped up without being hidden still hides the status bar.
    EXPECT_EQ(controller->isStatusBarHidden(), c.offsetAfter < 0);
  }
}

// Durations are the type's duration times |distance| / 76, capped at that duration. A snap of 38
// gives 0.3 × 38/76 = 0.15, and -100 caps at 0.3. A follow of 80 caps at 0.1, while a follow of 30
// gets no animation at all. The expected values are written as double(0.3f) and double(0.1f)
// because the durations come through as floats.
TEST_F(ZANNavigationHeaderControllerTest, DurationsGrowWithTheDistanceUpToTheTypesDuration) {
  make(navigation_test::growingStyle(1));
  EXPECT_EQ(controller->durationFromDistance(30, kZANNavigationHeaderAnimationFollow), 0);
  EXPECT_DOUBLE_EQ(controller->durationFromDistance(38, kZANNavigationHeaderAnimationSnap), double(0.3f) / 2);
  EXPECT_DOUBLE_EQ(controller->durationFromDistance(-100, kZANNavigationHeaderAnimationSnap), double(0.3f));
  EXPECT_DOUBLE_EQ(controller->durationFromDistance(50, kZANNavigationHeaderAnimationFollow), double(0.1f) * 50 / 76);
  EXPECT_DOUBLE_EQ(controller->durationFromDistance(80, kZANNavigationHeaderAnimationFollow), double(0.1f));
  EXPECT_EQ(controller->durationFromDistance(500, kZANNavigationHeaderAnimationImmediate), 0);
}

TEST_F(ZANNavigationHeaderControllerTest, HidingSlidesTheHeaderUpAndTheStatusBarLeavesAtOnceAndReturnsLate) {
  make(navigation_test::growingStyle(1));
  // This pushes the controller's preference into the shared Interface so the test starts from a
  // visible status bar.
  navigation->setNeedsStatusBarAppearanceUpdate();
  ASSERT_FALSE(Interface::shared().isStatusBarHidden());

  controller->setHeaderViewHidden(true, true);
  EXPECT_TRUE(controller->isHeaderViewHidden());
  // The model transform jumps straight to -152 while the "headerTransform" animation carries the
  // layer there over 0.3 s.
  EXPECT_DOUBLE_EQ(headerOffset(), -152);
  auto slide = LayerAnimations::of(*controller->headerView()->layer()).animationForKey("headerTransform");
  ASSERT_NE(slide, nullptr);
  EXPECT_DOUBLE_EQ(slide->duration(), double(0.3f));
  EXPECT_TRUE(Interface::shared().isStatusBarHidden());
  settle(0.1);
  const double shown = platform::ui::layerValueAs<Transform3D>(
                           controller->headerView()->layer()->presentationValue("transform"))->affine().ty;
  EXPECT_LT(shown, 0);
  EXPECT_GT(shown, -152);
  settle();

  controller->setHeaderViewHidden(false, true);
  EXPECT_DOUBLE_EQ(headerOffset(), 0);
  // On showing, the status bar comes back only after a delay: it is still hidden at 0.18 s and
  // shown by 0.20 s.
  settle(0.18);
  EXPECT_TRUE(Interface::shared().isStatusBarHidden());
  settle(0.02);
  EXPECT_FALSE(Interface::shared().isStatusBarHidden());
}

TEST_F(ZANNavigationHeaderControllerTest, AShowCalledOffByHidingAgainNeverFiresAndTheNextShowWaitsInFull) {
  make(navigation_test::growingStyle(1));
  navigation->setNeedsStatusBarAppearanceUpdate();
  controller->setHeaderViewHidden(true, true);
  settle();

  controller->setHeaderViewHidden(false, true);
  settle(0.1);
  // Hiding 0.1 s into the show's 0.2 s wait calls that show off, so the status bar stays hidden
  // past the time it would have returned.
  controller->setHeaderViewHidden(true, true);
  settle(0.2);  // past the first show's time
  EXPECT_TRUE(Interface::shared().isStatusBarHidden());

  // The next show waits its own full 0.2 s, not what was left of the one called off.
  controller->setHeaderViewHidden(false, true);
  settle(0.18);
  EXPECT_TRUE(Interface::shared().isStatusBarHidden());
  settle(0.02);
  EXPECT_FALSE(Interface::shared().isStatusBarHidden());
  // And a later hide and show go round once more.
  controller->setHeaderViewHidden(true, true);
  EXPECT_TRUE(Interface::shared().isStatusBarHidden());
  settle();
  controller->setHeaderViewHidden(false, true);
  settle();
  EXPECT_FALSE(Interface::shared().isStatusBarHidden());
}

TEST_F(ZANNavigationHeaderControllerTest, WithUpdateBehaviourOneHidingFadesTheHeaderInPlace) {
  auto style = navigation_test::growingStyle(1);
  style->setHeaderUpdateAnimationBehavior(1);
  make(style);
  // With update behaviour 1, the model alpha goes to 0 at once while the offset stays 0. The
  // opacity is part-way at 0.15 s and reaches 0 by 0.35 s.
  controller->setHeaderViewHidden(true, true);
  EXPECT_DOUBLE_EQ(controller->headerView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(headerOffset(), 0);
  settle(0.15);
  const double shown = *platform::ui::layerValueAs<double>(controller->headerView()->layer()->presentationValue("opacity"));
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 1);
  settle(0.2);
  EXPECT_DOUBLE_EQ(*platform::ui::layerValueAs<double>(controller->headerView()->layer()->presentationValue("opacity")), 0);
  EXPECT_TRUE(controller->prefersStatusBarHidden());
}

TEST_F(ZANNavigationHeaderControllerTest, AHeaderThatShouldNotAdjustIgnoresScrolling) {
  make(navigation_test::growingStyle(2));
  controller->setShouldAdjustHeaderForScrollViewChanges(false);
  // With adjusting turned off, neither the shrink at 30 nor the hide at 600 touches the header.
  scrollToDelta(30);
  scrollToDelta(600);
  EXPECT_DOUBLE_EQ(headerHeight(), 152);
  EXPECT_DOUBLE_EQ(headerOffset(), 0);
}

TEST_F(ZANNavigationHeaderControllerTest, AnAutoHidingHeaderPeeksInAndShowsWhenPulledPastHalfItsHeight) {
  // Built with 76 and 76, this header is 76 tall, as the expected peek of 20 - 76 shows.
  make(navigation_test::growingStyle(3, 76, 76));
  EXPECT_TRUE(controller->isHeaderViewHidden());
  scrollToDelta(-20);
  settle();
  EXPECT_DOUBLE_EQ(headerOffset(), 20 - 76);
  EXPECT_TRUE(controller->isHeaderViewHidden());
  // A pull of 39 is past half of 76, so the header shows in full, whereas the pull of 20 only
  // peeked.
  scrollToDelta(-39);
  settle();
  EXPECT_FALSE(controller->isHeaderViewHidden());
  EXPECT_DOUBLE_EQ(headerOffset(), 0);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -39 - 76);  // the content stays where it was pulled
}

TEST_F(ZANNavigationHeaderControllerTest, ContentBeneathTheHeaderSetsItsStateAndShadow) {
  make(navigation_test::growingStyle(1));
  // At delta 40 no content is beneath the header yet; at 200 there is. The shadow follows the
  // state flag both ways.
  scrollToDelta(40);
  EXPECT_EQ(controller->headerView()->headerViewState() & kZANNavigationHeaderViewStateContentBeneath, 0);
  EXPECT_FALSE(controller->headerView()->isShadowEnabled());
  scrollToDelta(200);
  EXPECT_NE(controller->headerView()->headerViewState() & kZANNavigationHeaderViewStateContentBeneath, 0);
  EXPECT_TRUE(controller->headerView()->isShadowEnabled());
  scrollToDelta(0);
  EXPECT_FALSE(controller->headerView()->isShadowEnabled());
}

TEST_F(ZANNavigationHeaderControllerTest, SwitchingScrollViewsWithBehaviourOneShowsTheShrunkHeader) {
  auto style = navigation_test::growingStyle(2);
  style->setSecondaryScrollViewsHeaderBehavior(1);
  make(style);
  scrollToDelta(600);
  settle();
  auto other = navigation_test::longScrollView(152);
  // An offset of -152 is delta 0 on this scroll view, which has an inset of 152.
  other->setContentOffset({0, -152});
  controller->willChangeFromScrollView(scroll.get(), other.get());
  settle();
  // Behaviour 1 moves the incoming content to delta 76, lining it up with the header shown at its
  // shrunk 76 points.
  EXPECT_DOUBLE_EQ(other->contentOffset().y, -76);
  EXPECT_DOUBLE_EQ(headerOffset(), 0);
  EXPECT_DOUBLE_EQ(headerHeight(), 76);
}

}  // namespace
