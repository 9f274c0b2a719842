// Events: what the system hands to recognisers and responders with each delivery of touches. The
// touch event is one object for the process; at each delivery it names the touches alive at that
// moment, and the time of the delivery.
//
// Main thread only. A handler may keep the touches it is given, never the event's lists.
#pragma once

#include "platform/ui/touch/touch.h"

namespace platform::ui {

enum class EventType { Touches = 0 };

class Event {
 public:
  EventType type() const { return EventType::Touches; }
  // Seconds on the animation clock's timeline.
  double timestamp() const { return timestamp_; }
  // Every touch alive in the delivery, those that did not change included (stationary).
  const TouchSet& allTouches() const { return touches_; }
  // The touches whose view is `view`.
  TouchSet touchesForView(const View& view) const;
  // The touches in `window`.
  TouchSet touchesForWindow(const Window& window) const;
  // The touches that `recognizer` receives.
  TouchSet touchesForGestureRecognizer(const GestureRecognizer& recognizer) const;

 private:
  friend class TouchDispatcher;
  double timestamp_ = 0;
  TouchSet touches_;
};

}  // namespace platform::ui
