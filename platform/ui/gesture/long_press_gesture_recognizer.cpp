// Long presses: the wait for the press duration and the movement allowance before it.
#include "platform/ui/gesture/long_press_gesture_recognizer.h"

namespace platform::ui {

using Gesture = GestureRecognizerState;

// The press timer starts only when the number of fingers down reaches exactly the required count;
// with two required, the first finger records its start but arms nothing. One finger more than
// required fails the gesture at once, and the timer is stopped so it cannot begin later.
void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
  if (state() != Gesture::Possible) return;
  std::size_t down = activeTouches().size();
  if (down > std::size_t(touchesRequired_)) {
    pressTimer_.stop();
    return setState(Gesture::Failed);
  }
  starts_.record(touches);
  if (down == std::size_t(touchesRequired_)) {
    // The callback checks for Possible again because the gesture may have failed or been cancelled
    // while it waited.
    pressTimer_.start(minimumPressDuration_, [this] {
      if (state() == Gesture::Possible) setState(Gesture::Began);
    });
  }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
  Gesture now = state();
  // Once the press has begun, every move is a change and the allowable movement no longer applies;
  // it only guards the wait before the press begins.
  if (now == Gesture::Began || now == Gesture::Changed) return setState(Gesture::Changed);
  if (now != Gesture::Possible) return;
  if (starts_.movedBeyond(touches, allowableMovement_)) {
    pressTimer_.stop();
    setState(Gesture::Failed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  Gesture now = state();
  // The timer is stopped first, so a press that lifts before the duration cannot begin after the
  // lift.
  pressTimer_.stop();
  if (now == Gesture::Began || now == Gesture::Changed) setState(Gesture::Ended);
  else setState(Gesture::Failed);
}

void LongPressGestureRecognizer::reset() {
  pressTimer_.stop();
  starts_.clear();
}

}  // namespace platform::ui
