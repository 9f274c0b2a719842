// Deliveries that run again from inside a recogniser's action: touches injected there are
// delivered at once, and a recogniser that finishes and is released meanwhile is not touched again
// by the delivery that was under way.
#include <gtest/gtest.h>

#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

TEST_F(TouchTest, ARecogniserReleasedDuringAnotherOnesActionIsLeftAlone) {
  auto panned = std::make_shared<LoggingView>(Rect{0, 0, 160, 480});
  auto tapped = std::make_shared<LoggingView>(Rect{160, 0, 160, 480});
  window->addSubview(panned);
  window->addSubview(tapped);
  auto pan = std::make_shared<PanGestureRecognizer>();
  panned->addGestureRecognizer(pan);
  auto tap = std::make_shared<TapGestureRecognizer>();
  int taps = 0;
  tap->addTarget(owner, [&](GestureRecognizer&) { ++taps; });
  tapped->addGestureRecognizer(tap);
  std::weak_ptr<GestureRecognizer> tapAlive = tap;
  tap.reset();

  // The pan's finger comes down first, then the tap's: both recognisers follow the next event, the
  // pan first. At the pan's first change its action lifts the tap's finger (the tap recognises and
  // is reset) and releases the tapped view, the tap's only owner.
  std::vector<std::string> panStates;
  pan->addTarget(owner, [&](GestureRecognizer& r) {
    panStates.push_back(stateName(r.state()));
    if (r.state() != GestureRecognizerState::Changed || !tapped) return;
    TouchSequence lift;
    lift.ended(1, {200, 100}, clock().now());
    inject(lift);
    tapped->removeFromSuperview();
    tapped.reset();
  });
  TouchSequence s;
  s.began(0, {50, 100}, at(0.01)).began(1, {200, 100}, at(0.02));
  s.moved(0, {70, 100}, at(0.03)).moved(0, {90, 100}, at(0.04)).moved(0, {110, 100}, at(0.05));
  s.ended(0, {110, 100}, at(0.06));
  inject(s);

  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(tapAlive.expired());
  EXPECT_EQ(panStates, (std::vector<std::string>{"began", "changed", "changed", "ended"}));
}

}  // namespace
}  // namespace platform::ui::testing
