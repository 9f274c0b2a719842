// The ink's recogniser: one touch, given up when dragged out of its target area.
#include "uikit/Core/Ink/KRVInkGestureRecognizer.h"

#include "platform/ui/view/view.h"

using platform::ui::GestureRecognizerState;
using platform::ui::Point;
using platform::ui::Rect;

KRVInkGestureRecognizer::KRVInkGestureRecognizer(const std::shared_ptr<void>& target, Action action)
    : GestureRecognizer(target, std::move(action)) {
  // Ink therefore runs alongside the view's own touch handling, and that handling still gets every
  // touch on time.
  setCancelsTouchesInView(false);
  setDelaysTouchesEnded(false);
}

Point KRVInkGestureRecognizer::touchStartLocationInView(const platform::ui::View* view) const {
  // With a null view the window-space point is returned unchanged.
  return view ? view->convertPointFrom(touchStartLocation_, nullptr) : touchStartLocation_;
}

Rect KRVInkGestureRecognizer::effectiveTargetBounds() const {
  if (!targetBounds_.isNull()) return targetBounds_;
  auto v = view();
  return v ? v->bounds() : Rect{};
}

bool KRVInkGestureRecognizer::isTouchWithinTargetBounds() const {
  auto v = view();
  if (!v) return false;
  // The negative inset grows the area. For example, bounds 0,0,88,36 at window (100, 100) with a
  // distance of 20 give x 80..208 and y 80..156 in window space.
  const Rect area = v->convertRect(effectiveTargetBounds(), nullptr).insetBy(-dragCancelDistance_, -dragCancelDistance_);
  return area.contains(touchCurrentLocation_);
}

void KRVInkGestureRecognizer::touchesBegan(const platform::ui::TouchSet& touches, const platform::ui::Event& event) {
  // A second finger anywhere in the event cancels the ink, not just one on this view.
  if (event.allTouches().size() != 1 || touches.empty()) {
    setState(GestureRecognizerState::Cancelled);
    return;
  }
  touchStartLocation_ = touchCurrentLocation_ = touches.front()->locationInView(nullptr);
  setState(GestureRecognizerState::Began);
}

void KRVInkGestureRecognizer::touchesMoved(const platform::ui::TouchSet& touches, const platform::ui::Event&) {
  // Once failed, further moves are ignored; an end or cancel still sets its state unconditionally.
  if (state() == GestureRecognizerState::Failed || touches.empty()) return;
  touchCurrentLocation_ = touches.front()->locationInView(nullptr);
  if (cancelOnDragOut_ && !isTouchWithinTargetBounds())
    setState(GestureRecognizerState::Cancelled);
  else
    setState(GestureRecognizerState::Changed);
}

void KRVInkGestureRecognizer::touchesEnded(const platform::ui::TouchSet&, const platform::ui::Event&) {
  setState(GestureRecognizerState::Ended);
}

void KRVInkGestureRecognizer::touchesCancelled(const platform::ui::TouchSet&, const platform::ui::Event&) {
  setState(GestureRecognizerState::Cancelled);
}
