// Long presses: a continuous gesture that begins when the required fingers have rested for the
// minimum press duration without moving beyond the allowable movement, changes as they move
// afterwards, and ends when they lift. Lifting or moving too far before that fails it.
//
// The duration is measured on the animation clock (a test that runs the clock by hand decides when
// the press begins). Main thread only.
#pragma once

#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/animation/clock_timer.h"
#include "platform/ui/gesture/internal/touch_starts.h"

namespace platform::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  double minimumPressDuration() const { return minimumPressDuration_; }  // seconds, 0.5 by default
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds < 0 ? 0 : seconds; }
  double allowableMovement() const { return allowableMovement_; }  // points, 10 by default
  void setAllowableMovement(double points) { allowableMovement_ = points; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;

 protected:
  void reset() override;

 private:

  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  int touchesRequired_ = 1;
  TouchStarts starts_;
  ClockTimer pressTimer_;
};

}  // namespace platform::ui
