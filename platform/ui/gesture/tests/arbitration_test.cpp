// How recognisers that see the same touches compete, and what their delegates and options change
// for each other and for the views.
#include <gtest/gtest.h>

#include "platform/ui/gesture/long_press_gesture_recognizer.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

// Each unset optional returns nullopt, leaving that decision to the arena's defaults. When
// requiredToFailByFor is set, it takes precedence over the fixed requiredToFailBy answer.
struct Delegate : GestureRecognizerDelegate {
  std::optional<bool> begin, receive, simultaneous, requireFailureOf, requiredToFailBy;
  std::function<bool(GestureRecognizer&, GestureRecognizer&)> requiredToFailByFor;
  std::optional<bool> gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
  std::optional<bool> shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
  std::optional<bool> shouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) override {
    return simultaneous;
  }
  std::optional<bool> shouldRequireFailureOf(GestureRecognizer&, GestureRecognizer&) override {
    return requireFailureOf;
  }
  std::optional<bool> shouldBeRequiredToFailBy(GestureRecognizer& self, GestureRecognizer& other) override {
    if (requiredToFailByFor) return requiredToFailByFor(self, other);
    return requiredToFailBy;
  }
};

class ArbitrationTest : public TouchTest {
 protected:
  // Both views share the window's frame, with inner nested in outer. A touch therefore lands on
  // inner, with inner's pan nearest and outer's pan as its ancestor's candidate.
  void SetUp() override {
    TouchTest::SetUp();
    outer = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
    inner = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
    window->addSubview(outer);
    outer->addSubview(inner);
    outerPan = std::make_shared<PanGestureRecognizer>();
    innerPan = std::make_shared<PanGestureRecognizer>();
    outerLog.attach(outerPan, owner);
    innerLog.attach(innerPan, owner);
    outer->addGestureRecognizer(outerPan);
    inner->addGestureRecognizer(innerPan);
  }
  void swipe(double time) { drag({100, 100}, {200, 100}, time, 0.1, 5, 0.05); }

  std::shared_ptr<LoggingView> outer, inner;
  std::shared_ptr<PanGestureRecognizer> outerPan, innerPan;
  StateLog outerLog, innerLog;
};

// The inner pan, nearest the touched view, begins. The outer log stays empty, so the outer pan
// never reached a logged state.
TEST_F(ArbitrationTest, TheNearestRecogniserWinsAndTheOtherFails) {
  swipe(0);
  EXPECT_EQ(innerLog.states.front(), "began");
  EXPECT_TRUE(outerLog.states.empty());
}

TEST_F(ArbitrationTest, EitherDelegateCanLetBothRecogniseTogether) {
  auto delegate = std::make_shared<Delegate>();
  delegate->simultaneous = true;
  outerPan->setDelegate(delegate);  // asked with the outer one first, then the inner one's (none)
  swipe(0);
  EXPECT_EQ(innerLog.states.back(), "ended");
  EXPECT_EQ(outerLog.states.back(), "ended");
}

// The inner pan's delegate refuses to begin, so the outer pan, next nearest, takes the swipe.
TEST_F(ArbitrationTest, ARefusalToBeginLeavesTheGestureToTheOther) {
  auto delegate = std::make_shared<Delegate>();
  delegate->begin = false;
  innerPan->setDelegate(delegate);
  swipe(0);
  EXPECT_TRUE(innerLog.states.empty());
  EXPECT_EQ(outerLog.states.front(), "began");
}

// The touch lands on the refusing view, which refuses both recognisers on its ancestors. Neither
// recognises, and the view receives the whole touch, through its end.
TEST_F(ArbitrationTest, AViewCanRefuseARecogniserAboveIt) {
  struct Refusing : LoggingView {
    using LoggingView::LoggingView;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
  };
  auto refusing = std::make_shared<Refusing>(Rect{0, 0, 320, 480});
  inner->addSubview(refusing);
  swipe(0);
  EXPECT_TRUE(innerLog.states.empty());
  EXPECT_TRUE(outerLog.states.empty());
  EXPECT_EQ(refusing->log.back(), "ended");  // nobody took the touch
}

// The inner pan is never entered for this touch, so the outer pan has no rival and begins.
TEST_F(ArbitrationTest, ARecogniserThatDoesNotReceiveTheTouchIsLeftOut) {
  auto delegate = std::make_shared<Delegate>();
  delegate->receive = false;
  innerPan->setDelegate(delegate);
  swipe(0);
  EXPECT_TRUE(innerLog.states.empty());
  EXPECT_EQ(outerLog.states.front(), "began");
}

TEST_F(ArbitrationTest, ADelegateMakesTheScrollingPanWaitForTheEdgePan) {
  // As a navigation controller's back gesture does with the pan of a scroll view inside it.
  auto edge = std::make_shared<ScreenEdgePanGestureRecognizer>();
  edge->setEdges(kRectEdgeLeft);
  StateLog edgeLog;
  edgeLog.attach(edge, owner);
  outer->removeGestureRecognizer(*outerPan);
  outer->addGestureRecognizer(edge);
  auto delegate = std::make_shared<Delegate>();
  // True only for the inner pan, so the inner pan must wait for the edge pan to fail before it may
  // begin.
  delegate->requiredToFailByFor = [&](GestureRecognizer&, GestureRecognizer& other) { return &other == innerPan.get(); };
  edge->setDelegate(delegate);

  // This drag starts 5 points from the left edge, within the region, and moves mostly rightwards.
  drag({5, 100}, {150, 100}, 0, 0.1, 5, 0.05);  // from the edge: the edge pan wins
  EXPECT_EQ(edgeLog.states.front(), "began");
  EXPECT_TRUE(innerLog.states.empty());

  std::size_t edgeActions = edgeLog.states.size();
  // From the edge but along it: the pan waits until the edge pan fails on the same move, then begins.
  drag({5, 100}, {5, 250}, 1, 0.1, 5, 0.05);
  ASSERT_FALSE(innerLog.states.empty());
  EXPECT_EQ(innerLog.states.front(), "began");
  EXPECT_EQ(innerLog.states.back(), "ended");
  // The edge pan's log gains nothing on the second drag, since it fails without reaching a logged
  // state.
  EXPECT_EQ(edgeLog.states.size(), edgeActions);
}

TEST_F(ArbitrationTest, ARecogniserThatBeganFirstKeepsTheOthersFromBeginning) {
  inner->removeGestureRecognizer(*innerPan);
  auto press = std::make_shared<LongPressGestureRecognizer>();
  // The large allowance keeps the press from failing when the finger is dragged after the press
  // has begun.
  press->setAllowableMovement(1000);
  StateLog pressLog;
  pressLog.attach(press, owner);
  inner->addGestureRecognizer(press);

  // Held past the press, then dragged: the press goes on, the pan may not begin.
  inject(TouchSequence().began(0, {100, 100}, at(0)).stationary(0, {100, 100}, at(0.6)));
  inject(TouchSequence().moved(0, {200, 100}, at(0.7)).ended(0, {200, 100}, at(0.8)));
  EXPECT_EQ(pressLog.states, (std::vector<std::string>{"began", "changed", "ended"}));
  // The outer pan sees the same drag but stays out, because the press began first.
  EXPECT_TRUE(outerLog.states.empty());

  // Allowed together, both run.
  auto delegate = std::make_shared<Delegate>();
  delegate->simultaneous = true;
  // Set on the press's delegate; the outer pan runs alongside it.
  press->setDelegate(delegate);
  inject(TouchSequence().began(0, {100, 100}, at(1)).stationary(0, {100, 100}, at(1.6)));
  inject(TouchSequence().moved(0, {200, 100}, at(1.7)).ended(0, {200, 100}, at(1.8)));
  EXPECT_EQ(outerLog.states, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ArbitrationTest, TheWaitersOwnDelegateCanAskForTheOthersFailure) {
  auto delegate = std::make_shared<Delegate>();
  // Because the inner pan must wait for the outer pan, the outer pan begins. The inner pan is then
  // kept from beginning by that recognition.
  delegate->requireFailureOf = true;  // the inner pan waits for every other recogniser
  innerPan->setDelegate(delegate);
  swipe(0);  // the outer pan is not waiting and wins
  EXPECT_EQ(outerLog.states.front(), "began");
  EXPECT_TRUE(innerLog.states.empty());
}

TEST_F(ArbitrationTest, ARequirementOnARecogniserThatSeesNoTouchDoesNotBlock) {
  // This view is never added to the window, so its tap never sees a touch and is never entered.
  // The requirement on it therefore holds nothing back.
  auto elsewhere = std::make_shared<View>(Rect{0, 0, 10, 10});
  auto lonelyTap = std::make_shared<TapGestureRecognizer>();
  elsewhere->addGestureRecognizer(lonelyTap);
  innerPan->requireGestureRecognizerToFail(lonelyTap);
  swipe(0);
  EXPECT_EQ(innerLog.states.front(), "began");
}

TEST_F(ArbitrationTest, DelaysTouchesBeganHoldsTheViewBackUntilTheRecogniserFails) {
  outer->removeGestureRecognizer(*outerPan);
  innerPan->setDelaysTouchesBegan(true);
  // A 3-point move is below the 10-point hysteresis, so the pan stays Possible, and the view's
  // began and moved wait.
  inject(TouchSequence().began(0, {100, 100}, at(0)).moved(0, {103, 100}, at(0.05)));
  EXPECT_TRUE(inner->log.empty());
  // With no finger left and the pan never begun, it fails. The held phases then reach the view in
  // order, carrying the locations they had when they happened.
  inject(TouchSequence().ended(0, {103, 100}, at(0.1)));  // the pan fails: everything arrives, in order
  EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "moved", "ended"}));
  EXPECT_EQ(inner->locations[0], (Point{100, 100}));
  EXPECT_EQ(inner->locations[1], (Point{103, 100}));

  swipe(1);  // recognised: the view never hears of the touch
  // Still three entries: the recognised swipe adds nothing to the view's log.
  EXPECT_EQ(inner->log.size(), 3u);
}

TEST_F(ArbitrationTest, WithoutDelaysTouchesEndedTheViewHearsTheEndAtOnce) {
  outer->removeGestureRecognizer(*outerPan);
  auto doubleTap = std::make_shared<TapGestureRecognizer>();
  doubleTap->setNumberOfTapsRequired(2);
  inner->removeGestureRecognizer(*innerPan);
  inner->addGestureRecognizer(doubleTap);

  tap({100, 100}, 0);
  EXPECT_EQ(inner->log, std::vector<std::string>{"began"});  // the end waits for the double tap
  // Past the 0.35-second next-tap interval, the double tap fails, and the held end reaches the
  // view.
  clock().advance(1);
  EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "ended"}));

  doubleTap->setDelaysTouchesEnded(false);
  // With the delay off, the view hears both began and ended of this tap while the double tap still
  // waits.
  tap({100, 100}, 2);
  EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "ended", "began", "ended"}));
}

}  // namespace
}  // namespace platform::ui::testing
