// Taps and long presses, timed on the clock the test moves by hand.
#include <gtest/gtest.h>

#include "platform/ui/gesture/long_press_gesture_recognizer.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

// The fixture puts a window-sized LoggingView in the window. add<R> attaches a log to a new
// recogniser before adding it to that view, so the log sees every state. It returns the recogniser
// so tests can set its options.
class TapTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    view = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
    window->addSubview(view);
  }
  template <class R>
  std::shared_ptr<R> add(StateLog& log) {
    auto recognizer = std::make_shared<R>();
    log.attach(recognizer, owner);
    view->addGestureRecognizer(recognizer);
    return recognizer;
  }
  std::shared_ptr<LoggingView> view;
};

// A tap reports only ended, with no began, and its location is where the finger lifted.
TEST_F(TapTest, ATapIsRecognisedOnLiftAndCancelsTheViewsTouch) {
  StateLog log;
  auto tapRecognizer = add<TapGestureRecognizer>(log);
  Point where;
  tapRecognizer->addTarget(owner, [&](GestureRecognizer& r) { where = r.locationInView(view.get()); });
  tap({40, 60}, 0);
  EXPECT_EQ(log.states, std::vector<std::string>{"ended"});
  EXPECT_EQ(where, (Point{40, 60}));
  // The view saw the touch begin; its end waited for the tap, which then took the touch.
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));
}

// A 20-point drag, and then two fingers, both fail the default tap.
TEST_F(TapTest, MovingTooFarOrTooManyFingersFailsATap) {
  StateLog log;
  add<TapGestureRecognizer>(log);
  drag({40, 60}, {40, 80}, 0, 0.1, 2, 0.05);
  TouchSequence two;
  two.began(0, {40, 60}, at(1)).began(1, {80, 60}, at(1.01)).ended(0, {40, 60}, at(1.05)).ended(1, {80, 60}, at(1.05));
  inject(two);
  EXPECT_TRUE(log.states.empty());
  // Every touch reached the view whole, once the tap had failed.
  EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "cancelled"), 0);
  EXPECT_EQ(view->log.back(), "ended");
}

// With two fingers required, a one-finger tap fails. The two-finger tap is recognised even though
// its fingers lift 10 ms apart.
TEST_F(TapTest, TwoFingerTapNeedsBothFingers) {
  StateLog log;
  auto tapRecognizer = add<TapGestureRecognizer>(log);
  tapRecognizer->setNumberOfTouchesRequired(2);
  tap({40, 60}, 0);
  EXPECT_TRUE(log.states.empty());
  TouchSequence two;
  two.began(0, {40, 60}, at(1)).began(1, {80, 60}, at(1.01)).ended(0, {40, 60}, at(1.05)).ended(1, {80, 60}, at(1.06));
  inject(two);
  EXPECT_EQ(log.states, std::vector<std::string>{"ended"});
}

// The second tap, 0.2 s later and 4 points away, completes the double tap.
TEST_F(TapTest, DoubleTapNeedsTheSecondTapInTime) {
  StateLog log;
  auto doubleTap = add<TapGestureRecognizer>(log);
  doubleTap->setNumberOfTapsRequired(2);
  tap({100, 100}, 0);
  tap({104, 100}, 0.2);
  EXPECT_EQ(log.states, std::vector<std::string>{"ended"});

  tap({100, 100}, 1);
  // Advancing past kTapNextTapInterval with no second tap fails the recogniser and resets it. That
  // is why the taps at 1.5 and 1.6 form a new double tap.
  clock().advance(kTapNextTapInterval + 0.05);  // the second tap never comes
  EXPECT_EQ(doubleTap->state(), GestureRecognizerState::Possible);  // failed, then reset
  tap({100, 100}, 1.5);
  tap({100, 100}, 1.6);
  EXPECT_EQ(log.states, (std::vector<std::string>{"ended", "ended"}));
}

// requireGestureRecognizerToFail holds the single tap until the double tap fails. A lone tap
// therefore reports only after the next-tap interval has run out on the clock.
TEST_F(TapTest, SingleTapWaitingForDoubleTapFiresOnlyWhenNoSecondTapComes) {
  StateLog singleLog, doubleLog;
  auto doubleTap = add<TapGestureRecognizer>(doubleLog);
  doubleTap->setNumberOfTapsRequired(2);
  auto singleTap = add<TapGestureRecognizer>(singleLog);
  singleTap->requireGestureRecognizerToFail(doubleTap);

  tap({100, 100}, 0);
  EXPECT_TRUE(singleLog.states.empty());  // waits for the double tap to fail
  clock().advance(kTapNextTapInterval + 0.05);
  EXPECT_EQ(singleLog.states, std::vector<std::string>{"ended"});

  tap({100, 100}, 2);
  tap({100, 100}, 2.1);
  EXPECT_EQ(doubleLog.states, std::vector<std::string>{"ended"});
  EXPECT_EQ(singleLog.states.size(), 1u);  // the double tap made it fail
}

// The default press begins from the clock alone, after 0.49 s and by 0.51 s, with no new touch
// event. After it begins, a 50-point move only changes it. The view's touch is cancelled and the
// recogniser resets once the finger lifts.
TEST_F(TapTest, LongPressBeginsAfterItsDurationOnTheClock) {
  StateLog log;
  auto press = add<LongPressGestureRecognizer>(log);
  inject(TouchSequence().began(0, {100, 100}, at(0)));
  clock().advance(0.49);
  EXPECT_TRUE(log.states.empty());
  clock().advance(0.02);
  EXPECT_EQ(log.states, std::vector<std::string>{"began"});
  inject(TouchSequence().moved(0, {150, 120}, at(0.6)).ended(0, {150, 120}, at(0.7)));
  EXPECT_EQ(log.states, (std::vector<std::string>{"began", "changed", "ended"}));
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(press->state(), GestureRecognizerState::Possible);
}

// With a 0.3 s duration, a lift after 0.05 s fails, and so does a 15-point move before the press.
// An 8-point move is within the allowance, so that press begins and ends. Advancing the clock 2 s
// adds nothing, showing no timer is left from the failed presses.
TEST_F(TapTest, LongPressFailsWhenLiftedEarlyOrMovedTooFar) {
  StateLog log;
  auto press = add<LongPressGestureRecognizer>(log);
  press->setMinimumPressDuration(0.3);
  tap({100, 100}, 0);                           // lifted after 0.05 s
  drag({100, 100}, {100, 115}, 1, 0.1, 2, 1);   // moved 15 points before the press
  drag({100, 100}, {100, 108}, 3, 0.1, 2, 0.5); // within the allowance: begins, then ends
  EXPECT_EQ(log.states, (std::vector<std::string>{"began", "ended"}));
  clock().advance(2);  // nothing left waiting
  EXPECT_EQ(log.states.size(), 2u);
}

}  // namespace
}  // namespace platform::ui::testing
