// Pans: a continuous gesture of one or more fingers moving together. It begins once the fingers'
// centre has moved kPanHysteresis from where they came down, changes with every move, and ends when
// the last finger lifts (or fewer than the minimum remain). Its translation runs from where the
// fingers came down (so it includes the first kPanHysteresis points), and can be reset with
// setTranslation; its velocity is measured over the last kPanVelocityWindow of movement, so a
// finger that rests before lifting ends with no velocity.
//
// Main thread only. Fingers beyond the maximum are ignored. A finger coming down or lifting while
// the pan goes on moves the centre, not the translation.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "platform/ui/gesture/gesture_recognizer.h"

namespace platform::ui {

inline constexpr double kPanHysteresis = 10;         // points
inline constexpr double kPanVelocityWindow = 0.1;    // seconds

class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
  void setMinimumNumberOfTouches(std::size_t touches) { minimumTouches_ = touches < 1 ? 1 : touches; }
  std::size_t maximumNumberOfTouches() const { return maximumTouches_; }
  void setMaximumNumberOfTouches(std::size_t touches) { maximumTouches_ = touches; }

  // In `view`'s coordinate space (nullptr: the window's).
  Point translationInView(const View* view) const;
  void setTranslation(Point translation, const View* view);
  // Points per second in `view`'s coordinate space.
  Point velocityInView(const View* view) const;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 protected:
  void reset() override;
  enum class Readiness { Wait, Begin, Fail };
  // Whether a pan that has moved `moved` (window coordinates, from where it came down) may begin;
  // the default begins past kPanHysteresis.
  virtual Readiness readiness(Point moved) const;

 private:
  struct Sample {
    double time;
    Point centre;  // window coordinates
  };
  Point centre() const;
  // Keeps the translation where it was when the set of fingers changes.
  void rebase(Point oldCentre);
  void record(double time);
  Point toView(Point windowVector, const View* view) const;

  std::size_t minimumTouches_ = 1;
  std::size_t maximumTouches_ = std::numeric_limits<std::size_t>::max();
  Point origin_;  // window coordinates: where translation zero is
  Point lastCentre_;
  std::vector<Sample> samples_;  // from firstSample_ on; those before it are dropped
  std::size_t firstSample_ = 0;
  PeekableWeak<Window> window_;  // of the touches, for conversions
};

}  // namespace platform::ui
