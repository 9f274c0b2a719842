// Touch delivery: hit-testing, the responder chain, phases, times, several fingers, tap counts,
// exclusive touch and windows that take no touches.
#include <gtest/gtest.h>

#include "platform/ui/touch/event.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

using TouchDeliveryTest = TouchTest;

TEST_F(TouchDeliveryTest, TouchGoesToTheDeepestViewInItsOwnCoordinates) {
  auto parent = std::make_shared<LoggingView>(Rect{20, 20, 200, 200});
  // The child's origin in window space is (70, 70), its parent's (20, 20) plus its own (50, 50),
  // so window point (80, 80) is (10, 10) in the child and (90, 95) is (20, 25).
  auto child = std::make_shared<LoggingView>(Rect{50, 50, 40, 40});
  window->addSubview(parent);
  parent->addSubview(child);

  // One step of 0.1 seconds from (80, 80) to (90, 95) and then a 0.05-second hold: began at 0,
  // moved at 0.1 and ended at 0.15, which is where the clock is left.
  drag({80, 80}, {90, 95}, 0, 0.1, 1, 0.05);

  EXPECT_EQ(child->log, (std::vector<std::string>{"began", "moved", "ended"}));
  EXPECT_TRUE(parent->log.empty());  // the child handled them
  ASSERT_EQ(child->locations.size(), 3u);
  EXPECT_EQ(child->locations[0], (Point{10, 10}));
  EXPECT_EQ(child->locations[1], (Point{20, 25}));
  EXPECT_DOUBLE_EQ(child->timestamps[0], at(0));
  EXPECT_DOUBLE_EQ(child->timestamps[1], at(0.1));
  // Injection moved the manual clock to each event's time.
  EXPECT_DOUBLE_EQ(clock().now(), at(0.15));
}

TEST_F(TouchDeliveryTest, UnhandledTouchesTravelUpTheResponderChain) {
  auto handler = std::make_shared<LoggingView>(Rect{0, 0, 300, 300});
  // The plain view is the one hit, but it does not handle touches, so they pass to the handler.
  // The handler sits at the window's origin, so its location equals the window point.
  auto plain = std::make_shared<View>(Rect{10, 10, 100, 100});
  window->addSubview(handler);
  handler->addSubview(plain);

  tap({30, 40}, 0);

  EXPECT_EQ(handler->log, (std::vector<std::string>{"began", "ended"}));
  EXPECT_EQ(handler->locations[0], (Point{30, 40}));
}

TEST_F(TouchDeliveryTest, TouchesThatAreNotTakenReachNobody) {
  auto hidden = std::make_shared<LoggingView>(Rect{0, 0, 100, 100});
  hidden->setHidden(true);
  auto refusing = std::make_shared<LoggingView>(Rect{100, 0, 100, 100});
  refusing->setUserInteractionEnabled(false);
  window->addSubview(hidden);
  window->addSubview(refusing);

  // The first tap lands on the hidden view and the second on the one with interaction turned off.
  // Both are skipped, and a tap one second later is far too late to be counted as a second tap.
  tap({50, 50}, 0);
  tap({150, 50}, 1);
  // A hidden window takes no touches, even for a view added to it afterwards.
  window->setHidden(true);
  auto inside = std::make_shared<LoggingView>(Rect{0, 200, 100, 100});
  window->addSubview(inside);
  tap({50, 250}, 2);

  EXPECT_TRUE(hidden->log.empty());
  EXPECT_TRUE(refusing->log.empty());
  EXPECT_TRUE(inside->log.empty());
}

TEST_F(TouchDeliveryTest, SeveralFingersShareOneEventAndStationaryOnesAreNotDelivered) {
  auto view = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
  window->addSubview(view);
  std::vector<std::size_t> alive;
  struct Counter : LoggingView {
    using LoggingView::LoggingView;
    std::vector<std::size_t>* alive = nullptr;
    void touchesMoved(const TouchSet& t, const Event& e) override {
      alive->push_back(e.allTouches().size());
      LoggingView::touchesMoved(t, e);
    }
  };
  // It is added after `view` with the same frame, so it lies on top and hit-testing picks it;
  // `view` gets nothing.
  auto counter = std::make_shared<Counter>(Rect{0, 0, 320, 480});
  counter->alive = &alive;
  window->addSubview(counter);

  TouchSequence fingers;
  // Steps that share a time reach the view as one event. Began carries both touches (2). Moved
  // carries only finger 0 (1), while finger 1's stationary step keeps it in allTouches (2). Ended
  // carries both (2).
  fingers.began(0, {10, 10}, at(0)).began(1, {100, 100}, at(0));
  fingers.moved(0, {20, 10}, at(0.1)).stationary(1, {100, 100}, at(0.1));
  fingers.ended(0, {20, 10}, at(0.2)).ended(1, {100, 100}, at(0.2));
  inject(fingers);

  EXPECT_EQ(counter->log, (std::vector<std::string>{"began", "moved", "ended"}));
  EXPECT_EQ(counter->counts, (std::vector<std::size_t>{2, 1, 2}));
  EXPECT_EQ(alive, std::vector<std::size_t>{2});  // the resting finger is still in the event
  EXPECT_TRUE(view->log.empty());                 // covered by the counter
}

TEST_F(TouchDeliveryTest, AFingerMayStayDownAcrossInjections) {
  auto view = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
  window->addSubview(view);
  inject(TouchSequence().began(3, {10, 10}, at(0)));
  EXPECT_EQ(view->log, std::vector<std::string>{"began"});
  // Steps for a finger that is not down, or a second began, are ignored.
  inject(TouchSequence().moved(4, {50, 50}, at(0.1)).began(3, {60, 60}, at(0.1)));
  EXPECT_EQ(view->log, std::vector<std::string>{"began"});
  // Finger 3 is still down from the first injection, so these steps move and lift that same touch.
  inject(TouchSequence().moved(3, {12, 10}, at(0.2)).ended(3, {12, 10}, at(0.3)));
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(TouchDeliveryTest, QuickTapsNearbyCountUp) {
  struct TapCounter : View {
    using View::View;
    std::vector<int> counts;
    // Each tap has a single finger, so the front touch is the tapping one.
    void touchesBegan(const TouchSet& t, const Event&) override { counts.push_back(t.front()->tapCount()); }
  };
  auto view = std::make_shared<TapCounter>(Rect{0, 0, 320, 480});
  window->addSubview(view);

  tap({100, 100}, 0);
  tap({105, 102}, 0.2);   // quick and close: second tap
  tap({108, 100}, 0.4);   // third
  tap({108, 100}, 1.5);   // too late: starts again
  tap({108, 100}, 1.7);
  tap({250, 400}, 1.9);   // too far

  // The tap at 1.5 comes 1.1 seconds after the one at 0.4 and starts the count again. The tap at
  // (250, 400) is far from (108, 100) and starts it again too.
  EXPECT_EQ(view->counts, (std::vector<int>{1, 2, 3, 1, 2, 1}));
}

TEST_F(TouchDeliveryTest, ExclusiveTouchViewShutsOutOtherViews) {
  auto exclusive = std::make_shared<LoggingView>(Rect{0, 0, 100, 100});
  exclusive->setExclusiveTouch(true);
  auto other = std::make_shared<LoggingView>(Rect{200, 0, 100, 100});
  window->addSubview(exclusive);
  window->addSubview(other);

  TouchSequence both;
  // Finger 1 comes down on `other` while the exclusive view holds finger 0, so that touch is
  // refused and reaches nobody, its end included.
  both.began(0, {50, 50}, at(0)).began(1, {250, 50}, at(0.1)).ended(1, {250, 50}, at(0.2)).ended(0, {50, 50}, at(0.3));
  inject(both);
  EXPECT_EQ(exclusive->log, (std::vector<std::string>{"began", "ended"}));
  EXPECT_TRUE(other->log.empty());

  // And the other way round: an exclusive view takes no touch while another view is touched.
  TouchSequence reverse;
  reverse.began(0, {250, 50}, at(1)).began(1, {50, 50}, at(1.1)).ended(1, {50, 50}, at(1.2)).ended(0, {250, 50}, at(1.3));
  inject(reverse);
  EXPECT_EQ(other->log, (std::vector<std::string>{"began", "ended"}));
  // The exclusive view's log is unchanged from the first sequence: "began" and "ended".
  EXPECT_EQ(exclusive->log.size(), 2u);
}

TEST_F(TouchDeliveryTest, CancellingAllTouchesTellsTheViews) {
  auto view = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
  window->addSubview(view);
  inject(TouchSequence().began(0, {10, 10}, at(0)));
  // The finger that is down gets touchesCancelled in the view that had it.
  cancelAllTouches();
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));
  // The finger is gone: its next steps are ignored.
  inject(TouchSequence().ended(0, {10, 10}, at(0.1)));
  EXPECT_EQ(view->log.size(), 2u);
}

TEST_F(TouchDeliveryTest, AWindowThatGoesAwayMidTouchTakesItsTouchesWithIt) {
  auto other = std::make_shared<Window>(Rect{0, 0, 320, 480});
  other->makeKeyAndVisible();
  auto view = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
  other->addSubview(view);
  injectTouches(*other, TouchSequence().began(0, {10, 10}, at(0)));
  // Dropping the only pointer destroys the window while finger 0 is down. The view still lives,
  // held by the test, and it gets no further call.
  other.reset();
  EXPECT_EQ(view->log, std::vector<std::string>{"began"});

  // The same finger in another window is a new touch; the lost one takes no part in the event.
  auto here = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
  window->addSubview(here);
  std::size_t alive = 0;
  struct Counting : LoggingView {
    using LoggingView::LoggingView;
    std::size_t* alive = nullptr;
    void touchesBegan(const TouchSet& t, const Event& e) override {
      *alive = e.allTouches().size();
      LoggingView::touchesBegan(t, e);
    }
  };
  auto counting = std::make_shared<Counting>(Rect{0, 0, 320, 480});
  counting->alive = &alive;
  window->addSubview(counting);
  // The tap is a new touch in `window`. The event names only it, not the touch lost with the
  // destroyed window.
  tap({10, 10}, 1);
  EXPECT_EQ(alive, 1u);
  EXPECT_EQ(counting->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(TouchDeliveryTest, AViewTakenOutOfTheTreeStillGetsTheEndOfItsTouch) {
  auto view = std::make_shared<LoggingView>(Rect{0, 0, 100, 100});
  window->addSubview(view);
  inject(TouchSequence().began(0, {10, 10}, at(0)));
  // The touch keeps its view through a weak reference, not through the tree, so the end still
  // reaches the view.
  view->removeFromSuperview();
  inject(TouchSequence().ended(0, {10, 10}, at(0.1)));
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(TouchDeliveryTest, MainQueueWorkRunsBetweenEvents) {
  auto view = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
  window->addSubview(view);
  // Layout asked for in one event's handler happens before the next event.
  struct Laying : LoggingView {
    using LoggingView::LoggingView;
    int layouts = 0;
    std::vector<int> seen;
    void layoutSubviews() override { ++layouts; }
    void touchesBegan(const TouchSet&, const Event&) override { setNeedsLayout(); }
    void touchesEnded(const TouchSet&, const Event&) override { seen.push_back(layouts); }
  };
  auto laying = std::make_shared<Laying>(Rect{0, 0, 320, 480});
  window->addSubview(laying);
  // Settles pending layout first, so `before` counts only the layouts from setup.
  window->layoutIfNeeded();
  int before = laying->layouts;
  tap({10, 10}, 0);
  ASSERT_EQ(laying->seen.size(), 1u);
  // The layout asked for in touchesBegan ran exactly once, between the tap's began event and its
  // ended event.
  EXPECT_EQ(laying->seen[0], before + 1);
}

}  // namespace
}  // namespace platform::ui::testing
