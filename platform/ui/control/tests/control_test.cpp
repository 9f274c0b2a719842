// Controls: control events from touches, highlighting, tracking hooks, targets, and what happens
// to a button's tap when recognisers watch the same touch.
#include "platform/ui/control/control.h"

#include <gtest/gtest.h>

#include "platform/ui/control/button.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

// Maps each single event bit to a short name. A mask with more than one bit gives "?".
const char* eventName(ControlEvents e) {
  switch (e) {
    case kControlEventTouchDown: return "down";
    case kControlEventTouchDownRepeat: return "repeat";
    case kControlEventTouchDragInside: return "drag-inside";
    case kControlEventTouchDragOutside: return "drag-outside";
    case kControlEventTouchDragEnter: return "enter";
    case kControlEventTouchDragExit: return "exit";
    case kControlEventTouchUpInside: return "up-inside";
    case kControlEventTouchUpOutside: return "up-outside";
    case kControlEventTouchCancel: return "cancel";
    case kControlEventValueChanged: return "value";
    case kControlEventPrimaryActionTriggered: return "primary";
    default: return "?";
  }
}

// Listens to every event of a control and logs them with the highlight at that moment.
struct EventLog {
  std::vector<std::string> events;
  std::vector<bool> highlighted;
  std::vector<const Event*> causes;
  void attach(Control& control, const std::shared_ptr<void>& owner, ControlEvents which = kControlEventAllEvents) {
    // Adds one action per bit set in `which`, among the low 14 bits. Each action therefore knows
    // the single event it stands for, even when several events fire for one touch. The lambda
    // captures this, so the log must outlive the control's sends.
    for (int bit = 0; bit < 14; ++bit) {
      ControlEvents one = ControlEvents(1) << bit;
      if ((which & one) == 0) continue;
      control.addTarget(owner, [this, one](Control& sender, const Event* event) {
        events.push_back(eventName(one));
        highlighted.push_back(sender.isHighlighted());
        causes.push_back(event);
      }, one);
    }
  }
};

class ControlTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    // A 40 x 40 control spanning 100..140 on both axes, with every event logged.
    control = std::make_shared<Control>(Rect{100, 100, 40, 40});
    window->addSubview(control);
    log.attach(*control, owner);
  }
  std::shared_ptr<Control> control;
  EventLog log;
};

using Events = std::vector<std::string>;

TEST_F(ControlTest, ATapSendsTouchDownThenTouchUpInsideWithTheEvent) {
  tap({120, 120}, 0);
  EXPECT_EQ(log.events, (Events{"down", "up-inside"}));
  // The highlight is already on when touch-down is sent and already off when up-inside is sent.
  EXPECT_EQ(log.highlighted, (std::vector<bool>{true, false}));
  EXPECT_NE(log.causes[0], nullptr);
  EXPECT_FALSE(control->isHighlighted());
  EXPECT_FALSE(control->isTracking());
}

TEST_F(ControlTest, DraggingOutAndBackReportsExitsAndEntries) {
  TouchSequence s;
  s.began(0, {120, 120}, at(0)).moved(0, {125, 120}, at(0.1));  // inside
  s.moved(0, {300, 120}, at(0.2));                               // far out
  s.moved(0, {310, 120}, at(0.3));                               // still out
  s.moved(0, {130, 130}, at(0.4));                               // back in
  s.ended(0, {130, 130}, at(0.5));
  inject(s);
  // Going out sends drag-outside before exit, and coming back sends drag-inside before enter. The
  // highlight goes off on the way out and comes back on the way in.
  EXPECT_EQ(log.events, (Events{"down", "drag-inside", "drag-outside", "exit", "drag-outside", "drag-inside", "enter",
                                "up-inside"}));
  EXPECT_EQ(log.highlighted, (std::vector<bool>{true, true, false, false, false, true, true, false}));
}

struct LiftCase {
  Point lift;
  const char* event;
};

class ControlLiftTest : public ControlTest, public ::testing::WithParamInterface<LiftCase> {};

TEST_P(ControlLiftTest, LiftInsideTheMarginCountsAsInside) {
  inject(TouchSequence().began(0, {120, 120}, at(0)).moved(0, GetParam().lift, at(0.1)).ended(0, GetParam().lift, at(0.2)));
  EXPECT_EQ(log.events.back(), GetParam().event);
}

// The control spans 100 to 140, and the margin extends that for the lift. A lift at 140 + margin
// still counts as inside, but one point further counts as outside, as does one point beyond the
// margin above the top edge at 100.
INSTANTIATE_TEST_SUITE_P(Margins, ControlLiftTest,
                         ::testing::Values(LiftCase{{139, 139}, "up-inside"},
                                           LiftCase{{140 + kControlTrackingMargin, 120}, "up-inside"},
                                           LiftCase{{141 + kControlTrackingMargin, 120}, "up-outside"},
                                           LiftCase{{120, 100 - kControlTrackingMargin - 1}, "up-outside"}));

TEST_F(ControlTest, ACancelledTouchSendsTouchCancelAndClearsTheHighlight) {
  inject(TouchSequence().began(0, {120, 120}, at(0)));
  EXPECT_TRUE(control->isHighlighted());
  EXPECT_TRUE(control->isTracking());
  // Cancelling a touch that is still down sends cancel instead of any touch-up and turns the
  // highlight off.
  cancelAllTouches();
  EXPECT_EQ(log.events, (Events{"down", "cancel"}));
  EXPECT_FALSE(control->isHighlighted());
}

TEST_F(ControlTest, ASecondQuickTapRepeats) {
  tap({120, 120}, 0);
  // A second tap 0.1 s later and 1 point away sends repeat right after its touch-down.
  tap({121, 120}, 0.1);
  EXPECT_EQ(log.events, (Events{"down", "up-inside", "down", "repeat", "up-inside"}));
}

TEST_F(ControlTest, TargetsAreHeldWeaklyAndCanBeRemovedPerEvent) {
  auto target = std::make_shared<int>(0);
  int weakCalls = 0, ownCalls = 0;
  control->addTarget(target, [&](Control&, const Event*) { ++weakCalls; }, kControlEventTouchUpInside | kControlEventTouchDown);
  // An action added with a null target has no owner to lose, so it keeps running after the weak
  // target below is gone.
  control->addTarget(nullptr, [&](Control&, const Event*) { ++ownCalls; }, kControlEventTouchUpInside);
  tap({120, 120}, 0);
  EXPECT_EQ(weakCalls, 2);
  EXPECT_EQ(ownCalls, 1);

  // Removes the target's touch-down action only, so the next tap adds just one call, for
  // up-inside.
  control->removeTarget(target.get(), kControlEventTouchDown);
  tap({120, 120}, 1);
  EXPECT_EQ(weakCalls, 3);

  target.reset();  // gone: its action never runs again
  tap({120, 120}, 2);
  EXPECT_EQ(weakCalls, 3);
  EXPECT_EQ(ownCalls, 3);

  // A null target with all events removes every action, including the log's, so no events remain
  // registered.
  control->removeTarget(nullptr, kControlEventAllEvents);
  EXPECT_EQ(control->allControlEvents(), 0u);
}

TEST_F(ControlTest, ActionsSentByCodeCarryNoEvent) {
  control->sendActionsForControlEvents(kControlEventValueChanged | kControlEventTouchUpInside);
  // Events sent together go out lowest bit first, and an action sent from code carries a null
  // event.
  EXPECT_EQ(log.events, (Events{"up-inside", "value"}));  // lowest event first
  EXPECT_EQ(log.causes, (std::vector<const Event*>{nullptr, nullptr}));
}

TEST_F(ControlTest, ADisabledControlLetsTheTouchThroughToTheViewBeneath) {
  auto beneath = std::make_shared<LoggingView>(Rect{0, 0, 320, 480});
  window->insertSubview(beneath, 0);
  // A disabled control takes no touch: it logs no events and the view beneath gets the touch.
  control->setEnabled(false);
  EXPECT_EQ(control->state(), kControlStateDisabled);
  EXPECT_TRUE(control->accessibilityTraits() & kAccessibilityTraitNotEnabled);
  tap({120, 120}, 0);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(beneath->log, (Events{"began", "ended"}));
}

TEST_F(ControlTest, StateCombinesItsFlags) {
  control->setSelected(true);
  control->setHighlighted(true);
  EXPECT_EQ(control->state(), kControlStateSelected | kControlStateHighlighted);
  control->setEnabled(false);  // a disabled control is never highlighted
  // Disabling drops the highlight from the state while keeping the selection.
  EXPECT_EQ(control->state(), kControlStateSelected | kControlStateDisabled);
}

struct Hooked : Control {
  using Control::Control;
  bool begin = true;
  int continues = 0, stopAfter = 100;
  std::vector<std::string> calls;
  bool beginTracking(const Touch&, const Event*) override {
    calls.push_back("begin");
    return begin;
  }
  bool continueTracking(const Touch&, const Event*) override {
    calls.push_back("continue");
    // Returns false once `continues` reaches `stopAfter`, which ends tracking at that move.
    return ++continues < stopAfter;
  }
  void endTracking(const Touch* touch, const Event*) override { calls.push_back(touch ? "end" : "end-without-touch"); }
  void cancelTracking(const Event*) override { calls.push_back("cancel"); }
};

TEST_F(ControlTest, TrackingHooksDecideWhatFollows) {
  auto hooked = std::make_shared<Hooked>(Rect{0, 300, 50, 50});
  window->addSubview(hooked);
  EventLog hookedLog;
  hookedLog.attach(*hooked, owner);

  drag({10, 310}, {20, 310}, 0, 0.2, 2, 0.05);
  // A drag with two moves calls continue once per move and end once at the lift.
  EXPECT_EQ(hooked->calls, (Events{"begin", "continue", "continue", "end"}));

  hooked->calls.clear();
  hookedLog.events.clear();
  hooked->stopAfter = 1;  // the first move ends the tracking
  hooked->continues = 0;
  drag({10, 310}, {20, 310}, 1, 0.2, 2, 0.05);
  // When continue returns false, tracking stops: end is never called, no up-inside is sent and the
  // highlight is cleared.
  EXPECT_EQ(hooked->calls, (Events{"begin", "continue"}));
  EXPECT_EQ(hookedLog.events, (Events{"down", "drag-inside"}));
  EXPECT_FALSE(hooked->isHighlighted());

  hooked->calls.clear();
  hookedLog.events.clear();
  hooked->begin = false;  // not tracked at all: only the touch down
  tap({10, 310}, 2);
  // A begin that returns false still lets touch-down through, but no other hook runs and no other
  // event is sent.
  EXPECT_EQ(hooked->calls, (Events{"begin"}));
  EXPECT_EQ(hookedLog.events, (Events{"down"}));

  hooked->calls.clear();
  hooked->begin = true;
  inject(TouchSequence().began(0, {10, 310}, at(3)));
  cancelAllTouches();
  // A cancel while tracking calls cancelTracking, not endTracking.
  EXPECT_EQ(hooked->calls, (Events{"begin", "cancel"}));
}

// --- A button's tap where recognisers watch the touch -------------------------------------------

class ButtonTapTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    container = std::make_shared<View>(Rect{0, 0, 320, 480});
    window->addSubview(container);
    button = Button::make(ButtonType::System);
    button->setTitle("Create", kControlStateNormal);
    button->setFrame({100, 100, 80, 44});
    container->addSubview(button);
    upInside = 0;
    // Counts up-inside separately from the log, which watches only cancel, up-outside and the
    // primary action.
    button->addTarget(owner, [this](Control&, const Event*) { ++upInside; }, kControlEventTouchUpInside);
    log.attach(*button, owner, kControlEventTouchCancel | kControlEventTouchUpOutside | kControlEventPrimaryActionTriggered);
  }
  std::shared_ptr<View> container;
  std::shared_ptr<Button> button;
  int upInside = 0;
  EventLog log;
};

TEST_F(ButtonTapTest, ATapOnAButtonInAPlainViewFiresTouchUpInsideOnce) {
  tap({140, 120}, 0);
  EXPECT_EQ(upInside, 1);
  // A plain tap sends the primary action once, alongside up-inside.
  EXPECT_EQ(log.events, (Events{"primary"}));
}

TEST_F(ButtonTapTest, ATapOnAButtonUnderAPanFiresTouchUpInsideOnce) {
  auto pan = std::make_shared<PanGestureRecognizer>();
  StateLog panLog;
  panLog.attach(pan, owner);
  container->addGestureRecognizer(pan);

  tap({140, 120}, 0);
  EXPECT_EQ(upInside, 1);
  EXPECT_TRUE(panLog.states.empty());

  // A small wobble within the pan's hysteresis is still a tap.
  drag({140, 120}, {145, 124}, 1, 0.05, 3, 0.02);
  EXPECT_EQ(upInside, 2);
  EXPECT_EQ(log.events, (Events{"primary", "primary"}));
}

TEST_F(ButtonTapTest, ADragThatBecomesAPanCancelsTheButtonsTouch) {
  auto pan = std::make_shared<PanGestureRecognizer>();
  StateLog panLog;
  panLog.attach(pan, owner);
  container->addGestureRecognizer(pan);

  // A 180-point drag starts the pan, which cancels the button's touch. The button sends cancel
  // instead of up-inside and drops its highlight.
  drag({140, 120}, {140, 300}, 0, 0.2, 10, 0.05);
  EXPECT_EQ(panLog.states.front(), "began");
  EXPECT_EQ(upInside, 0);
  EXPECT_EQ(log.events, (Events{"cancel"}));
  EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ButtonTapTest, ATapRecogniserThatDoesNotCancelTouchesLeavesTheButtonItsTap) {
  // As a sheet's dismiss-on-tap recogniser over its content does.
  auto tapRecognizer = std::make_shared<TapGestureRecognizer>();
  // With cancelsTouchesInView off, the recogniser ends (recognises the tap) while the button still
  // gets its up-inside.
  tapRecognizer->setCancelsTouchesInView(false);
  StateLog tapLog;
  tapLog.attach(tapRecognizer, owner);
  container->addGestureRecognizer(tapRecognizer);

  tap({140, 120}, 0);
  EXPECT_EQ(upInside, 1);
  EXPECT_EQ(tapLog.states, std::vector<std::string>{"ended"});
}

}  // namespace
}  // namespace platform::ui::testing
