// A one-shot timer on the animation clock: recognisers that act when a finger has rested long enough
// or a next tap did not come, and views whose state goes stale after a while. On the clock's time,
// so tests that run it by hand decide exactly when it fires.
//
// Main thread only. The owner holds the timer; a timer that goes away never fires.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/animation/animation_clock.h"

namespace platform::ui {

class ClockTimer {
 public:
  ClockTimer() = default;
  ClockTimer(const ClockTimer&) = delete;
  ClockTimer& operator=(const ClockTimer&) = delete;
  ~ClockTimer() { stop(); }

  // Fires `fire` at the first frame at least `seconds` from now; replaces a wait already running.
  void start(double seconds, std::function<void()> fire) {
    stop();
    AnimationClock& clock = AnimationClock::shared();
    double due = clock.now() + seconds;
    link_ = clock.addDisplayLink([this, due, fire = std::move(fire)](const DisplayFrame& frame) {
      if (frame.timestamp < due) return;
      auto run = fire;  // stop() releases the closure this runs in
      stop();
      run();
    });
  }
  void stop() {
    if (link_) link_->invalidate();
    link_.reset();
  }
  bool isRunning() const { return link_ != nullptr; }

 private:
  std::shared_ptr<DisplayLink> link_;
};

}  // namespace platform::ui
