// Taps: counting fingers and taps, the movement allowance and the wait for a next tap.
#include "platform/ui/gesture/tap_gesture_recognizer.h"

#include <cmath>

namespace platform::ui {
namespace {

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void TapGestureRecognizer::failNow() {
  nextTapTimer_.stop();
  setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
  // Any new finger stops the wait for the next tap, since it counts as part of a tap.
  nextTapTimer_.stop();
  TouchSet down = activeTouches();
  if (down.size() > std::size_t(touchesRequired_)) return failNow();
  for (const auto& touch : touches) {
    Point at = touch->locationInView(nullptr);
    // Only the first finger of the first tap sets firstTap_; every finger of a later tap must come
    // down within 45 points of it.
    if (tapsDone_ == 0 && starts_.empty()) firstTap_ = at;
    if (tapsDone_ > 0 && distance(at, firstTap_) > kTapNextTapDistance) return failNow();
  }
  starts_.record(touches);
  mostTouchesThisTap_ = std::max(mostTouchesThisTap_, down.size());
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
  if (starts_.movedBeyond(touches, kTapAllowableMovement)) failNow();
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  // Movement is checked on the lift too. A tap counts only after all of its fingers have lifted,
  // so earlier lifts just return.
  touchesMoved(touches, event);
  if (state() != GestureRecognizerState::Possible || !activeTouches().empty()) return;
  // The tap counts only if the most fingers down at once equals the required number. With two
  // required, a one-finger tap leaves the count at 1 and fails.
  if (mostTouchesThisTap_ != std::size_t(touchesRequired_)) return failNow();
  ++tapsDone_;
  mostTouchesThisTap_ = 0;
  starts_.clear();
  if (tapsDone_ >= tapsRequired_) {
    setState(GestureRecognizerState::Ended);
    return;
  }
  // If the next tap does not begin within 0.35 seconds, the gesture fails; touchesBegan stops this
  // timer when it does begin.
  nextTapTimer_.start(kTapNextTapInterval, [this] {
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
  });
}

void TapGestureRecognizer::reset() {
  nextTapTimer_.stop();
  tapsDone_ = 0;
  mostTouchesThisTap_ = 0;
  starts_.clear();
}

}  // namespace platform::ui
