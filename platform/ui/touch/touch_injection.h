// Synthetic touches: what the host (standing in for the screen's digitiser) and tests feed into a
// window. A sequence lists, per finger, where and when the finger came down, moved, rested, lifted
// or was cancelled; injecting it delivers one event per distinct time, in time order, with every
// finger that is down in it (those that did not change as stationary).
//
// Time is the animation clock's. When the shared clock runs on manual time (tests), injection moves
// it forward to each event's time first, so that the frames between, and what recognisers wait
// for on them (a long press, the second tap of a double tap), happen on the way; nothing depends on
// how fast the machine is. Between two events the main run loop takes one turn, as between two
// events from the screen, so main-queue blocks scheduled by a handler run before the next event.
//
// Main thread only. Fingers are named by small numbers of the caller's choice; a finger is down
// from its `began` to its `ended` or `cancelled`, and may stay down across several injections.
// Steps that make no sense (a finger that moves before it came down, or comes down twice) are
// ignored. Touches are delivered only to a window that is visible.
#pragma once

#include <vector>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/touch/touch.h"

namespace platform::ui {

struct TouchStep {
  int finger = 0;
  TouchPhase phase = TouchPhase::Began;
  Point location;  // the window's coordinates
  double time = 0;
};

class TouchSequence {
 public:
  TouchSequence& began(int finger, Point location, double time);
  TouchSequence& moved(int finger, Point location, double time);
  // The finger rests: it is reported stationary at that time (an event happens, the finger does not
  // move).
  TouchSequence& stationary(int finger, Point location, double time);
  TouchSequence& ended(int finger, Point location, double time);
  TouchSequence& cancelled(int finger, Point location, double time);
  // Appends another sequence's steps.
  TouchSequence& then(const TouchSequence& other);

  // One finger down at `location` at `time` and up `hold` seconds later at the same place.
  static TouchSequence tap(Point location, double time, double hold = 0.05, int finger = 0);
  // One finger down at `from` at `time`, moving in `steps` equal steps to `to` over `duration`
  // seconds, and lifting there `hold` seconds after the last move.
  static TouchSequence drag(Point from, Point to, double time, double duration, int steps = 10,
                            double hold = 0, int finger = 0);

  const std::vector<TouchStep>& steps() const { return steps_; }

 private:
  TouchSequence& add(int finger, TouchPhase phase, Point location, double time);
  std::vector<TouchStep> steps_;
};

// Delivers the sequence to `window` (see above).
void injectTouches(Window& window, const TouchSequence& sequence);

// Cancels every touch that is down, in every window (as when the system takes the screen away).
void cancelAllTouches();

}  // namespace platform::ui
