// The locking container: its frames by position, resizing as the content scrolls, snapping on
// release (up at 20 points, back below) and on a drag the system cancels, the snap durations and
// refused positions.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/touch/touch_injection.h"
#include "uikit/Dialogs/ZANLockingDialogContainerView.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

using dialogs_test::wait;
using platform::ui::Rect;

namespace {

// The recorder stores the container's frame height at the moment the delegate hears the sheet hid,
// so tests can check the sheet had already shrunk to 0.
class HideRecorder : public ZANLockingDialogContainerViewDelegate {
 public:
  void lockingDialogContainerViewDidHide(ZANLockingDialogContainerView& view) override {
    heightsWhenTold.push_back(view.frame().height());
  }
  std::vector<double> heightsWhenTold;
};

class ZANLockingDialogContainerViewTest : public dialogs_test::DialogsTest {
 protected:
  // Each call builds a new scroll view and container, whose content is as wide as the window and
  // as tall as given. The single recorder is reused, so tests clear its heights between cases.
  void make(double contentHeight) {
    scroll = std::make_shared<platform::ui::ScrollView>();
    scroll->setContentSize({window->bounds().width(), contentHeight});
    container = ZANLockingDialogContainerView::make(scroll);
    container->addSubview(scroll);
    container->setDelegate(recorder);
    window->addSubview(container);
  }
  // The window's height, which the default-position test checks is the container's reference
  // bounds.
  double reference() const { return window->bounds().height(); }
  double height() const { return container->frame().height(); }
  // The user scrolls the content by `dy` (positive: the content moves up).
  void scrollBy(double dy) { scroll->setContentOffset({0, scroll->contentOffset().y + dy}); }

  std::shared_ptr<platform::ui::ScrollView> scroll;
  std::shared_ptr<ZANLockingDialogContainerView> container;
  std::shared_ptr<HideRecorder> recorder = std::make_shared<HideRecorder>();
};

// The default position is the lower half: floor(reference * 0.5), e.g. a 667-point window gives
// 333, with the bottom edge at the window's bottom.
TEST_F(ZANLockingDialogContainerViewTest, DefaultIsHalfTheReferenceOrThePreferredHeight) {
  make(2000);
  EXPECT_EQ(container->referenceBounds(), window->bounds());
  container->setPositon(1, false);
  EXPECT_EQ(height(), std::floor(reference() * 0.5));
  EXPECT_EQ(container->frame().maxY(), reference());
  // Once the preferred height is in use, it sets the height directly, but it is capped at the
  // reference. A preferred 5000 therefore gives the full window height, the same height position 2
  // has.
  container->setUsePreferredHeight(true);
  container->setPreferredContentSize({0, 300});
  EXPECT_EQ(height(), 300);
  container->setPreferredContentSize({0, 5000});
  EXPECT_EQ(height(), reference()) << "never above the reference height";
  EXPECT_EQ(container->frameForPositon(2)->height(), reference());
}

// Content only 200 points tall caps both the default and the top frames at 200.
TEST_F(ZANLockingDialogContainerViewTest, ShortContentCapsEveryFrame) {
  make(200);
  container->setPositon(1, false);
  EXPECT_EQ(height(), 200);
  EXPECT_EQ(container->frameForPositon(2)->height(), 200);
}

// One release case: the starting position, the scroll applied, the position expected after
// snapping, and whether the delegate should hear that the sheet hid.
struct SnapCase {
  const char* name;
  ZANLockingDialogPosition from;
  double drag;  // points the content scrolls (positive: the sheet grows)
  ZANLockingDialogPosition to;
  bool toldHidden;
};

// The threshold is 20 points. Scrolling up 25 goes to the top, up 15 stays, down 20 hides the
// sheet and down 19 stays. From the top, down 15 stays and down 30 returns to the default.
TEST_F(ZANLockingDialogContainerViewTest, ReleasesSnapToTheNextPositionFromTwentyPointsOn) {
  const SnapCase cases[] = {
      {"up 25 from default", 1, 25, 2, false},  {"up 15 from default", 1, 15, 1, false},
      {"down 20 from default", 1, -20, 0, true}, {"down 19 from default", 1, -19, 1, false},
      {"down 15 from top", 2, -15, 2, false},    {"down 30 from top", 2, -30, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder outlives each container, so old heights are cleared before the case runs.
    recorder->heightsWhenTold.clear();
    make(2000);
    container->setPositon(c.from, false);
    scrollBy(c.drag);
    // While the sheet can still change size it absorbs the whole scroll, and the content offset
    // returns to 0.
    EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9) << "the sheet took the whole scroll";
    // A velocity of 0 is a release at rest. The position changes at once, but the delegate is only
    // told when the animation ends.
    container->snapAfterDrag(0);
    EXPECT_EQ(container->position(), c.to);
    EXPECT_TRUE(recorder->heightsWhenTold.empty()) << "not before the snap has finished";
    // Waiting 0.35 seconds is enough for the snap to finish; then the frame matches the target
    // position and a hide has been reported with a height of 0.
    wait(0.35);
    EXPECT_EQ(container->frame(), *container->frameForPositon(c.to));
    EXPECT_EQ(recorder->heightsWhenTold, c.toldHidden ? std::vector<double>{0} : std::vector<double>{});
    // Removing the container keeps the next case's new container alone in the window.
    container->removeFromSuperview();
  }
}

// Expected durations: offset 200 at velocity 1 takes 0.2 s, -100 at 600 takes 0.05 s, and 150 at 0
// takes 0.3 s, each within 0.02 s.
TEST_F(ZANLockingDialogContainerViewTest, SnapDurationsFollowTheReleaseSpeed) {
  make(2000);
  container->setPositon(1, false);
  struct Case {
    double offset, velocity, seconds;
  };
  // The position is not reset between cases, so each scroll starts from wherever the one before
  // left the sheet.
  for (const Case c : {Case{200, 1, 0.2}, Case{-100, 600, 0.05}, Case{150, 0, 0.3}}) {
    const double start = dialogs_test::clock().now();
    double ended = -1;
    container->scrollWithOffset(c.offset, true, c.velocity, [&] { ended = dialogs_test::clock().now(); });
    // The 0.4-second wait is longer than the slowest case, so the completion has always run before
    // the check.
    wait(0.4);
    ASSERT_GE(ended, 0);
    EXPECT_NEAR(ended - start, c.seconds, 0.02) << c.offset << " at " << c.velocity;
  }
}

// The sheet grows first and the content scrolls only once the sheet can grow no more. With a
// 500-point window the default is 250, so after 40 points it is 290 and room is 210. The 500-point
// scroll then brings the sheet to 500 and leaves the content offset at 290.
TEST_F(ZANLockingDialogContainerViewTest, ContentScrollsOnlyOnceTheSheetIsAtItsMaximum) {
  make(500);
  container->setPositon(1, false);
  const double before = height();
  scrollBy(40);
  EXPECT_EQ(height(), before + 40);
  EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9);
  const double room = 500 - (before + 40);
  scrollBy(500);  // more than the sheet can grow
  EXPECT_EQ(height(), 500);
  EXPECT_NEAR(scroll->contentOffset().y, 500 - room, 1e-9) << "the rest scrolls the content";
  scrollBy(30);
  EXPECT_EQ(height(), 500);
}

// The finger starts 40 points below the sheet's top edge and moves 120 points down over 0.3 s in
// 12 steps. The sheet ends hidden and the delegate is told once, at height 0.
TEST_F(ZANLockingDialogContainerViewTest, AnInjectedPanDownHidesTheSheetAndTellsTheDelegate) {
  make(2000);
  container->setPositon(1, false);
  const double top = container->frame().minY();
  platform::ui::injectTouches(
      *window, platform::ui::TouchSequence::drag({100, top + 40}, {100, top + 160}, dialogs_test::clock().now() + 0.01, 0.3, 12, 0.1));
  wait(0.4);
  EXPECT_EQ(container->position(), 0);
  EXPECT_EQ(recorder->heightsWhenTold, std::vector<double>{0});
}

// A drag the system cancels snaps the same way as a release at rest. Up 300 reaches the top, up 15
// falls back to the default, and down 600 hides the sheet with the delegate told at a height of at
// most 1 point.
TEST_F(ZANLockingDialogContainerViewTest, ADragTheSystemCancelsSnapsLikeAReleaseAtRest) {
  struct Case {
    const char* name;
    double drag;  // points the finger moves (negative: up)
    ZANLockingDialogPosition position;
    bool told;  // the delegate hears that the sheet hid
  };
  const Case cases[] = {
      {"up 300 points: the top", -300, ZANLockingDialogPositionTop, false},
      {"up 15 points: back to the default", -15, ZANLockingDialogPositionDefault, false},
      {"down past the bottom: hidden", 600, ZANLockingDialogPositionHidden, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make(2000);
    container->setPositon(ZANLockingDialogPositionDefault, false);
    const double top = container->frame().minY();
    const platform::ui::Point from{100, top + 40}, to{100, top + 40 + c.drag};
    const double start = dialogs_test::clock().now() + 0.01;
    platform::ui::TouchSequence drag;
    drag.began(0, from, start);
    // Twelve evenly spaced moves over 0.3 s, then a cancellation at 0.4 s instead of a touch end.
    for (int step = 1; step <= 12; ++step)
      drag.moved(0, {from.x, from.y + c.drag * step / 12}, start + 0.3 * step / 12);
    drag.cancelled(0, to, start + 0.4);
    platform::ui::injectTouches(*window, drag);
    wait(0.5);
    EXPECT_EQ(container->position(), c.position);
    // Within the point that resizing leaves alone.
    EXPECT_NEAR(height(), container->frameForPositon(c.position)->height(), 1) << "the body rests where its position says";
    ASSERT_EQ(recorder->heightsWhenTold.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_LE(recorder->heightsWhenTold[0], 1);
    }
    container->removeFromSuperview();
    recorder->heightsWhenTold.clear();
  }
}

// Positions outside 0 to 2 have no frame. An animated request for 7 is ignored: the position and
// the frame stay as they were even after waiting.
TEST_F(ZANLockingDialogContainerViewTest, UnknownPositionsAreRefused) {
  make(2000);
  container->setPositon(1, false);
  const Rect frame = container->frame();
  EXPECT_FALSE(container->frameForPositon(3));
  EXPECT_FALSE(container->frameForPositon(-1));
  container->setPositon(7, true);
  wait(0.4);
  EXPECT_EQ(container->position(), 1);
  EXPECT_EQ(container->frame(), frame);
}

// After stopFollowing, scrolling the content no longer resizes the sheet.
TEST_F(ZANLockingDialogContainerViewTest, AfterStopFollowingScrollingNoLongerMovesTheSheet) {
  make(2000);
  container->setPositon(1, false);
  const double before = height();
  container->stopFollowing();
  scrollBy(50);
  EXPECT_EQ(height(), before);
}

}  // namespace
