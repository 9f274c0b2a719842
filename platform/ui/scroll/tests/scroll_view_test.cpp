// Scroll views: offsets and their observers, dragging with rubber bands, release, deceleration,
// paging and bouncing on the manual animation clock, animated offsets and scrolling to the top.
#include "platform/ui/scroll/scroll_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Logs delegate calls in order and counts didScroll calls. It also keeps the lowest and highest
// vertical offsets reached, so a test can see an overshoot that was later undone.
class EventLog : public ScrollViewDelegate {
 public:
  void scrollViewDidScroll(ScrollView& s) override {
    ++scrolls;
    minY = std::min(minY, s.contentOffset().y);
    maxY = std::max(maxY, s.contentOffset().y);
  }
  void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
  // Keeps the target the scroll view proposed, then replaces it when a test has set replaceTarget.
  void scrollViewWillEndDragging(ScrollView&, Point v, Point& target) override {
    events.push_back("willEndDragging");
    velocity = v;
    proposedTarget = target;
    if (replaceTarget) target = *replaceTarget;
  }
  // Records whether isDragging is still true while didEndDragging runs.
  void scrollViewDidEndDragging(ScrollView& s, bool willDecelerate) override {
    events.push_back(willDecelerate ? "didEndDragging decelerate" : "didEndDragging still");
    draggingDuringEnd = s.isDragging();
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("didEndScrollingAnimation"); }
  bool scrollViewShouldScrollToTop(ScrollView&) override { return allowTop; }
  void scrollViewDidScrollToTop(ScrollView&) override { events.push_back("didScrollToTop"); }

  std::vector<std::string> events;
  int scrolls = 0;
  // The bounds start at extremes so that the first scroll sets both; tests reset maxY before a
  // flick they measure.
  double minY = 1e9, maxY = -1e9;
  Point velocity, proposedTarget;
  std::optional<Point> replaceTarget;
  bool draggingDuringEnd = false;
  bool allowTop = true;
};

// Collects every key it hears, plus the old and new values that are Points; Size and EdgeInsets
// values are skipped by the as<Point> check.
class OffsetObserver : public KeyValueObserver {
 public:
  void observeValue(const std::string& key, ObservableObject&, const KeyValueChange& change, const void*) override {
    keys.push_back(key);
    if (change.oldValue && change.oldValue->as<Point>()) olds.push_back(*change.oldValue->as<Point>());
    if (change.newValue && change.newValue->as<Point>()) news.push_back(*change.newValue->as<Point>());
  }
  std::vector<std::string> keys;
  std::vector<Point> olds, news;
};

// The clock is put on manual time so frames run only when a test advances it. A 100 by 200 view
// over content 2000 tall rests between y 0 and 1800.
class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock().useManualTime(1000);
    scroll = std::make_shared<ScrollView>(Rect{0, 0, 100, 200});
    scroll->setContentSize({100, 2000});
    log = std::make_shared<EventLog>();
    scroll->setDelegate(log);
  }
  // Runs pending frames at the current time, then puts the shared clock back on real time for
  // other tests.
  void TearDown() override {
    clock().advance(0);
    clock().useRealTime();
  }
  static AnimationClock& clock() { return AnimationClock::shared(); }
  // Runs frames until the scroll view rests (at most ten seconds of clock).
  void settle() {
    for (int i = 0; i < 600 && scroll->isDecelerating(); ++i) clock().advance(1.0 / 60);
  }
  // A vertical drag of `distance` points of finger, released with `velocity` points per second.
  void flick(double distance, double velocity) {
    ASSERT_TRUE(scroll->beginDragging());
    scroll->dragTo({0, distance / 2});
    scroll->dragTo({0, distance});
    scroll->endDragging({0, velocity});
  }

  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<EventLog> log;
};

// Repeating the same offset notifies no observer and calls no scrollViewDidScroll: one change, one
// report.
TEST_F(ScrollViewTest, ContentOffsetIsTheBoundsOriginAndObserversHearEveryChangeOnce) {
  auto observer = std::make_shared<OffsetObserver>();
  scroll->observable().addObserver(observer, "contentOffset", ObservingOptions::New | ObservingOptions::Old);
  scroll->setContentOffset({0, 40});
  scroll->setContentOffset({0, 40});  // unchanged: nobody is told
  EXPECT_EQ(scroll->bounds().origin, (Point{0, 40}));
  ASSERT_EQ(observer->news.size(), 1u);
  EXPECT_EQ(observer->olds[0], (Point{0, 0}));
  EXPECT_EQ(observer->news[0], (Point{0, 40}));
  EXPECT_EQ(log->scrolls, 1);

  // A drag's changes are announced too, synchronously.
  scroll->beginDragging();
  // From offset 40, moving the finger 10 points up gives 50.
  scroll->dragTo({0, -10});
  EXPECT_EQ(observer->news.back(), (Point{0, 50}));

  // Setting through key-value coding moves the view.
  scroll->endDragging({0, 0});
  // Key-value coding sets the offset through the same path as the setter.
  scroll->observable().setValueForKey(PropertyValue::of(Point{0, 7}), "contentOffset");
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 7}));
}

// Worked case: content 2000 tall, bottom inset 30, bounds 200 gives a maximum of 2000 + 30 - 200 =
// 1830. Content 50 by 100 with insets top 10 and left 5 would give maxima -50 and -100, which are
// raised to the minima (-5, -10).
TEST_F(ScrollViewTest, RestingRangeFollowsContentSizeAndInsets) {
  struct Case {
    Size content;
    EdgeInsets inset;
    Point minimum, maximum;
  } cases[] = {
      {{100, 2000}, {}, {0, 0}, {0, 1800}},
      {{100, 2000}, {20, 0, 30, 0}, {0, -20}, {0, 1830}},
      {{50, 100}, {10, 5, 0, 0}, {-5, -10}, {-5, -10}},  // content smaller than the view
      {{300, 200}, {0, 0, 0, 10}, {0, 0}, {210, 0}},
  };
  for (const Case& c : cases) {
    scroll->setContentSize(c.content);
    scroll->setContentInset(c.inset);
    EXPECT_EQ(scroll->minimumContentOffset(), c.minimum) << c.content;
    EXPECT_EQ(scroll->maximumContentOffset(), c.maximum) << c.content;
  }
}

TEST_F(ScrollViewTest, DraggingFollowsTheFingerAndRubberBandsPastAnEdge) {
  ASSERT_TRUE(scroll->beginDragging());
  EXPECT_TRUE(scroll->isTracking());
  EXPECT_TRUE(scroll->isDragging());
  // The content is only as wide as the view, so the 30 horizontal points are dropped and only the
  // vertical 120 apply.
  scroll->dragTo({30, -120});  // finger up and right: content scrolls down; no horizontal room
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 120}));
  // Unbounded, the offset would be -100; the rubber band gives part of the finger's travel,
  // landing between -100 and 0.
  scroll->dragTo({0, 100});  // 100 points past the top
  EXPECT_LT(scroll->contentOffset().y, 0);
  EXPECT_GT(scroll->contentOffset().y, -100);
  scroll->endDragging({0, 0});

  // Without bounces the edge holds.
  clock().advance(2);
  scroll->setBounces(false);
  scroll->beginDragging();
  scroll->dragTo({0, 100});
  // With bounces off the offset is held at 0. Releasing at rest with no velocity means no
  // deceleration follows.
  EXPECT_EQ(scroll->contentOffset().y, 0);
  scroll->endDragging({0, 0});
  EXPECT_EQ(log->events.back(), "didEndDragging still");
}

// The first move, (0, -30), is vertical, so the lock keeps the later 50 horizontal points out: (0,
// 60). Unlocked, the same move gives (50, 120).
TEST_F(ScrollViewTest, DirectionalLockKeepsTheFirstAxis) {
  scroll->setContentSize({1000, 2000});
  scroll->setDirectionalLockEnabled(true);
  scroll->beginDragging();
  scroll->dragTo({0, -30});
  scroll->dragTo({-50, -60});
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 60}));
  scroll->endDragging({0, 0});

  scroll->setDirectionalLockEnabled(false);
  scroll->beginDragging();
  scroll->dragTo({-50, -60});
  EXPECT_EQ(scroll->contentOffset(), (Point{50, 120}));
}

// From offset 500 the finger moves 100 points up, so the offset is 600 at release. -1000 pt/s of
// finger is +1.0 pt/ms for the offset, the sign flipped to the offset's direction.
TEST_F(ScrollViewTest, ReleaseWithVelocityDeceleratesOnTheClockAndReportsInOrder) {
  scroll->setContentOffset({0, 500});
  flick(-100, -1000);  // finger up at 1000 pt/s
  EXPECT_FALSE(scroll->isTracking());
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_TRUE(log->draggingDuringEnd);
  EXPECT_DOUBLE_EQ(log->velocity.y, 1.0);  // points per millisecond, in the offset's direction
  EXPECT_GT(log->proposedTarget.y, 700);
  EXPECT_EQ(log->events, (std::vector<std::string>{"willBeginDragging", "willEndDragging",
                                                   "didEndDragging decelerate", "willBeginDecelerating"}));
  // Nothing moves until the clock does.
  EXPECT_EQ(scroll->contentOffset().y, 600);
  // The first frame, 0.1 s later, already carries the offset past the release point.
  clock().advance(0.1);
  double early = scroll->contentOffset().y;
  EXPECT_GT(early, 600);
  settle();
  EXPECT_FALSE(scroll->isDecelerating());
  // Deceleration ends exactly on the target reported in willEndDragging.
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, log->proposedTarget.y);
  EXPECT_EQ(log->events.back(), "didEndDecelerating");
}

// The delegate's 300 replaces the far target a 2000 pt/s flick would have had, and the view rests
// there.
TEST_F(ScrollViewTest, DelegateCanMoveTheTarget) {
  log->replaceTarget = Point{0, 300};
  flick(-100, -2000);
  settle();
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 300);
}

// A page is one bounds height, 200. Moving 120 of 200 points passes the middle (100) and goes on;
// 60 returns. From 400, the finger moving down 30 with +400 pt/s goes back to 200. At 1800, the
// maximum, the last page holds.
TEST_F(ScrollViewTest, PagingStopsOnTheNextPageAndNeverSkipsOne) {
  scroll->setPagingEnabled(true);
  struct Case {
    double start, drag, velocity, expected;
  } cases[] = {
      {0, -30, -3000, 200},  // a fast flick: the next page, not three
      {0, -120, 0, 200},     // dragged past the middle and let go: nearest page
      {0, -60, 0, 0},        // not past the middle: back
      {400, 30, 400, 200},   // flick down: previous page
      {1800, -50, -5000, 1800},  // the last page holds
  };
  for (const Case& c : cases) {
    // A plain set also starts each case from rest at its own offset.
    scroll->setContentOffset({0, c.start});
    flick(c.drag, c.velocity);
    settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.expected) << c.start << " " << c.drag << " " << c.velocity;
    EXPECT_FALSE(scroll->isDecelerating());
  }
}

// A release with no velocity past the top still starts a deceleration, which is the bounce back to
// 0.
TEST_F(ScrollViewTest, BouncesBackFromBothEdges) {
  // Released past the top: springs back to it.
  scroll->beginDragging();
  scroll->dragTo({0, 150});
  ASSERT_LT(scroll->contentOffset().y, 0);
  scroll->endDragging({0, 0});
  EXPECT_EQ(log->events.back(), "willBeginDecelerating");
  settle();
  EXPECT_EQ(scroll->contentOffset().y, 0);

  // A hard flick towards the end overshoots it, then comes back.
  scroll->setContentOffset({0, 1700});
  log->maxY = -1e9;
  flick(-20, -4000);
  EXPECT_DOUBLE_EQ(log->proposedTarget.y, 1800);  // the resting place is reported, not the overshoot
  settle();
  EXPECT_GT(log->maxY, 1800);
  EXPECT_EQ(scroll->contentOffset().y, 1800);

  // No bounces: never past the end.
  scroll->setBounces(false);
  scroll->setContentOffset({0, 1700});
  log->maxY = -1e9;
  flick(-20, -4000);
  settle();
  EXPECT_LE(log->maxY, 1800);
  EXPECT_EQ(scroll->contentOffset().y, 1800);
}

// Catching the view mid-deceleration freezes it, and the interrupted deceleration is never
// reported as ended.
TEST_F(ScrollViewTest, ATouchStopsDecelerationWhereItIs) {
  flick(-50, -2000);
  clock().advance(0.2);
  double caught = scroll->contentOffset().y;
  ASSERT_TRUE(scroll->beginDragging());
  EXPECT_FALSE(scroll->isDecelerating());
  clock().advance(1);
  EXPECT_EQ(scroll->contentOffset().y, caught);
  EXPECT_EQ(std::count(log->events.begin(), log->events.end(), "didEndDecelerating"), 0);
}

// Once beginDragging is refused, a dragTo moves nothing and no delegate method is called, not even
// willBeginDragging.
TEST_F(ScrollViewTest, DisabledScrollingRefusesDrags) {
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(scroll->beginDragging());
  scroll->dragTo({0, -100});
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_TRUE(log->events.empty());
}

// The animation lasts 0.3 s, so halfway through (0.15 s) the offset lies between the ends, and by
// 0.65 s it has arrived, reported once.
TEST_F(ScrollViewTest, AnimatedOffsetArrivesOnTheClockAndReportsOnce) {
  scroll->setContentOffset({0, 400}, true);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  clock().advance(0.15);
  EXPECT_GT(scroll->contentOffset().y, 0);
  EXPECT_LT(scroll->contentOffset().y, 400);
  clock().advance(0.5);
  EXPECT_EQ(scroll->contentOffset().y, 400);
  EXPECT_EQ(log->events, (std::vector<std::string>{"didEndScrollingAnimation"}));

  // A plain set cuts an animation short; it never reports.
  scroll->setContentOffset({0, 0}, true);
  clock().advance(0.1);
  scroll->setContentOffset({0, 50});
  clock().advance(1);
  EXPECT_EQ(scroll->contentOffset().y, 50);
  EXPECT_EQ(log->events.size(), 1u);
}

// The view is 200 tall. A rect reaching down to 550 puts the offset at 550 - 200 = 350. A rect
// reaching to 2040 would need 1840, which is clamped to the maximum of 1800.
TEST_F(ScrollViewTest, ScrollRectToVisibleMovesTheLeastNeeded) {
  scroll->scrollRectToVisible({0, 500, 100, 50}, false);
  EXPECT_EQ(scroll->contentOffset().y, 350);  // bottom edge of the rect at the bottom
  scroll->scrollRectToVisible({0, 400, 100, 50}, false);
  EXPECT_EQ(scroll->contentOffset().y, 350);  // already visible
  scroll->scrollRectToVisible({0, 100, 100, 10}, false);
  EXPECT_EQ(scroll->contentOffset().y, 100);
  scroll->scrollRectToVisible({0, 1990, 100, 50}, false);
  EXPECT_EQ(scroll->contentOffset().y, 1800);  // held to the content
}

// Both views scroll to the top by default, so the first call finds two candidates and does
// nothing. Only the first view has the logging delegate.
TEST(ScrollToTopTest, OnlyTheWindowsOneScrollsToTopViewScrolls) {
  AnimationClock::shared().useManualTime(1000);
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto first = std::make_shared<ScrollView>(Rect{0, 0, 320, 200});
  auto second = std::make_shared<ScrollView>(Rect{0, 200, 320, 200});
  for (auto& s : {first, second}) {
    s->setContentSize({320, 1000});
    s->setContentInset({20, 0, 0, 0});
    s->setContentOffset({0, 300});
    window->addSubview(s);
  }
  auto log = std::make_shared<EventLog>();
  first->setDelegate(log);

  EXPECT_FALSE(ScrollView::scrollToTopInWindow(*window));  // two candidates: neither
  second->setScrollsToTop(false);
  log->allowTop = false;
  EXPECT_FALSE(ScrollView::scrollToTopInWindow(*window));  // the delegate refuses
  log->allowTop = true;
  EXPECT_TRUE(ScrollView::scrollToTopInWindow(*window));
  AnimationClock::shared().advance(1);
  // The top lies at minus the top inset, so 20 points of inset give -20. The second view keeps its
  // 300.
  EXPECT_EQ(first->contentOffset().y, -20);  // the top of the content below its inset
  EXPECT_EQ(second->contentOffset().y, 300);
  EXPECT_EQ(log->events, (std::vector<std::string>{"didScrollToTop"}));
  AnimationClock::shared().useRealTime();
}

// The view is released while its frames are still scheduled; the test passes if advancing three
// seconds of clock completes.
TEST_F(ScrollViewTest, AScrollViewReleasedWhileDeceleratingStopsCleanly) {
  flick(-50, -2000);
  scroll.reset();
  clock().advance(3);  // frames keep coming; nothing is left to move
}

// A flash lasts 0.5 s of clock, so the indicators are gone at 0.6. A flick shows them again while
// it decelerates.
TEST_F(ScrollViewTest, IndicatorsShowWhileMovingAndForAMomentAfterAFlash) {
  EXPECT_FALSE(scroll->areScrollIndicatorsVisible());
  scroll->flashScrollIndicators();
  EXPECT_TRUE(scroll->areScrollIndicatorsVisible());
  clock().advance(0.6);
  EXPECT_FALSE(scroll->areScrollIndicatorsVisible());
  flick(-50, -2000);
  EXPECT_TRUE(scroll->areScrollIndicatorsVisible());
}

}  // namespace
}  // namespace platform::ui
