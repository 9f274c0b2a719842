// Touches: one finger on the screen, from the moment it comes down until it lifts or the system
// cancels it. A touch keeps its identity for its whole life; its phase, place and time change as
// the finger does.
//
// Main thread only. Touches are made and changed by the touch delivery (touch_injection.h) and
// handed to gesture recognisers and responders; they hold their window, view and recognisers
// weakly, so a touch kept after its view went away answers nullptr for it.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/responder/responder.h"
#include "platform/ui/touch/peekable_weak.h"

namespace platform::ui {

class View;
class GestureRecognizer;

// Numbered as the platform numbers them.
enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class Touch {
 public:
  Touch() = default;
  Touch(const Touch&) = delete;
  Touch& operator=(const Touch&) = delete;

  TouchPhase phase() const { return phase_; }
  // Seconds on the animation clock's timeline of the touch's last change.
  double timestamp() const { return timestamp_; }
  // 1 for a single tap; 2 and more when the finger came down again quickly at about the same place.
  int tapCount() const { return tapCount_; }

  std::shared_ptr<Window> window() const;
  // The view the touch came down on (the deepest view that takes touches there).
  std::shared_ptr<View> view() const { return view_.lock(); }
  // The recognisers that receive this touch, nearest the view first (not those that ignore it or
  // were reset since).
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

  // In `view`'s bounds space; nullptr is the window's coordinates.
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;

 private:
  friend class TouchDispatcher;
  friend class GestureArena;
  friend class Event;
  Point convert(Point windowPoint, const View* view) const;

  TouchPhase phase_ = TouchPhase::Began;
  double timestamp_ = 0;
  int tapCount_ = 1;
  PeekableWeak<Window> window_;
  PeekableWeak<View> view_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
  Point location_;  // window coordinates
  Point previous_;  // window coordinates

  // Delivery to the view: what waits for a recogniser to decide, in order, and how far it got.
  struct Pending {
    TouchPhase phase;
    Point location;
    Point previous;
    double timestamp;
  };
  std::vector<Pending> pending_;
  bool viewHasTouch_ = false;   // the view got began and not yet the end
  bool viewCancelled_ = false;  // a recogniser took the touch: the view gets nothing more
  bool ignored_ = false;        // refused (exclusive touch, nothing hit): nobody gets it
};

}  // namespace platform::ui
