// Taps: a discrete gesture recognised when the required number of fingers come down and lift, the
// required number of times, without moving away from where they came down.
//
// Main thread only. A tap fails when more fingers come down than required, when a finger moves more
// than kTapAllowableMovement, or when the next of several required taps does not start within
// kTapNextTapInterval of the last lift (a wait on the animation clock) or too far from the first.
#pragma once

#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/animation/clock_timer.h"
#include "platform/ui/gesture/internal/touch_starts.h"

namespace platform::ui {

inline constexpr double kTapAllowableMovement = 10;  // points
inline constexpr double kTapNextTapInterval = 0.35;  // seconds
inline constexpr double kTapNextTapDistance = 45;    // points from the first tap

class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;

 protected:
  void reset() override;

 private:
  void failNow();

  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int tapsDone_ = 0;
  std::size_t mostTouchesThisTap_ = 0;
  TouchStarts starts_;
  Point firstTap_;
  ClockTimer nextTapTimer_;
};

}  // namespace platform::ui
