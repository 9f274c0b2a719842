// Touches and the touch event: where a touch is in a view's space, and which touches an event
// names for a view, a window or a recogniser.
#include "platform/ui/touch/touch.h"

#include <algorithm>

#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/touch/event.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

// Null once the window is gone, since the touch holds it weakly.
std::shared_ptr<Window> Touch::window() const { return window_.lock(); }

// Keeps the stored order and drops recognisers that have died or no longer receive this touch.
std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const {
  std::vector<std::shared_ptr<GestureRecognizer>> result;
  for (const auto& weak : recognizers_)
    if (auto recognizer = weak.lock(); recognizer && recognizer->receivesTouch(*this)) result.push_back(std::move(recognizer));
  return result;
}

// Locations are stored in window space. A null view means window space, and once the window is
// gone the point is returned unconverted whatever the view.
Point Touch::convert(Point windowPoint, const View* view) const {
  if (view == nullptr) return windowPoint;
  const Window* window = window_.get();
  return window ? view->convertPointFrom(windowPoint, window) : windowPoint;
}

// Converted at each read, so a view that moved since the touch changed gets its current
// coordinates.
Point Touch::locationInView(const View* view) const { return convert(location_, view); }

Point Touch::previousLocationInView(const View* view) const { return convert(previous_, view); }

// Compares addresses through the peekable weak view, so no reference count changes. A touch whose
// view died matches no view.
TouchSet Event::touchesForView(const View& view) const {
  TouchSet result;
  for (const auto& touch : touches_)
    if (touch->view_.get() == &view) result.push_back(touch);
  return result;
}

TouchSet Event::touchesForWindow(const Window& window) const {
  TouchSet result;
  for (const auto& touch : touches_)
    if (touch->window_.get() == &window) result.push_back(touch);
  return result;
}

// Asks the recogniser about each touch rather than reading the touch's own recogniser list.
TouchSet Event::touchesForGestureRecognizer(const GestureRecognizer& recognizer) const {
  TouchSet result;
  for (const auto& touch : touches_)
    if (recognizer.receivesTouch(*touch)) result.push_back(touch);
  return result;
}

}  // namespace platform::ui
