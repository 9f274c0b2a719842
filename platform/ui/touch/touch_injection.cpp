// Synthetic touch sequences and their injection: steps grouped by time, the clock moved, one
// event per time.
#include "platform/ui/touch/touch_injection.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/touch/internal/touch_dispatcher.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

// Steps are kept in the order they were added, with no checks here; dispatch drops a step whose
// finger is not down, or that begins a finger already down.
TouchSequence& TouchSequence::add(int finger, TouchPhase phase, Point location, double time) {
  steps_.push_back({finger, phase, location, time});
  return *this;
}

TouchSequence& TouchSequence::began(int finger, Point location, double time) {
  return add(finger, TouchPhase::Began, location, time);
}
TouchSequence& TouchSequence::moved(int finger, Point location, double time) {
  return add(finger, TouchPhase::Moved, location, time);
}
TouchSequence& TouchSequence::stationary(int finger, Point location, double time) {
  return add(finger, TouchPhase::Stationary, location, time);
}
TouchSequence& TouchSequence::ended(int finger, Point location, double time) {
  return add(finger, TouchPhase::Ended, location, time);
}
TouchSequence& TouchSequence::cancelled(int finger, Point location, double time) {
  return add(finger, TouchPhase::Cancelled, location, time);
}

// Times are not shifted, so the other sequence's steps keep their own absolute times and are
// sorted among these when injected.
TouchSequence& TouchSequence::then(const TouchSequence& other) {
  steps_.insert(steps_.end(), other.steps_.begin(), other.steps_.end());
  return *this;
}

TouchSequence TouchSequence::tap(Point location, double time, double hold, int finger) {
  TouchSequence sequence;
  sequence.began(finger, location, time).ended(finger, location, time + hold);
  return sequence;
}

TouchSequence TouchSequence::drag(Point from, Point to, double time, double duration, int steps, double hold,
                                  int finger) {
  TouchSequence sequence;
  sequence.began(finger, from, time);
  // Fewer than one step becomes one, so the finger still moves once, straight to the end point at
  // time + duration.
  steps = std::max(steps, 1);
  for (int i = 1; i <= steps; ++i) {
    // Example: from (0, 0) to (100, 0) over 1 s in 4 steps gives moves at x 25, 50, 75 and 100 at
    // times 0.25, 0.5, 0.75 and 1; the end follows at 1 + hold.
    double f = double(i) / steps;
    sequence.moved(finger, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, time + duration * f);
  }
  sequence.ended(finger, to, time + duration + hold);
  return sequence;
}

void injectTouches(Window& window, const TouchSequence& sequence) {
  // Steps of one time form one event, in time order; the order of steps within a time is kept. A
  // time that is not a number sorts last, as one event of its own.
  auto key = [](double time) { return std::isnan(time) ? INFINITY : time; };
  std::vector<TouchStep> steps = sequence.steps();
  std::stable_sort(steps.begin(), steps.end(),
                   [&](const TouchStep& a, const TouchStep& b) { return key(a.time) < key(b.time); });

  AnimationClock& clock = AnimationClock::shared();
  for (auto begin = steps.begin(); begin != steps.end();) {
    // The sort put equal keys together, so a group runs up to the first step whose key differs.
    auto end = std::find_if(begin, steps.end(), [&](const TouchStep& step) { return key(step.time) != key(begin->time); });
    // The main run loop turns once, with zero wait, before every event except the first, so work
    // queued by a handler runs before the next event.
    if (begin != steps.begin()) RunLoop::main()->runInMode(kRunLoopDefaultMode, 0);
    const double time = begin->time;
    // The manual clock only moves forward. A time earlier than now, or NaN (whose comparison is
    // false), leaves the clock alone, and the event still carries the step's own time.
    if (clock.isManual() && time > clock.now()) clock.advance(time - clock.now());
    TouchDispatcher::shared().dispatch(window, std::span<const TouchStep>(begin, end), time);
    begin = end;
  }
}

void cancelAllTouches() { TouchDispatcher::shared().cancelAll(); }

}  // namespace platform::ui
