// Controls: state, target-action and the tracking of one touch into control events.
#include "platform/ui/control/control.h"

#include <algorithm>

namespace platform::ui {

Control::Control(Rect frame) : View(frame) {}
Control::Control(Rect frame, std::shared_ptr<Layer> layer) : View(frame, std::move(layer)) {}

// --- State -------------------------------------------------------------------------------------

ControlState Control::state() const {
  ControlState state = kControlStateNormal;
  if (highlighted_) state |= kControlStateHighlighted;
  if (!enabled_) state |= kControlStateDisabled;
  if (selected_) state |= kControlStateSelected;
  return state;
}

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Disabling also drops the highlight, with one notification for both changes.
  if (!enabled) highlighted_ = false;
  controlStateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  controlStateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  controlStateDidChange();
}

void Control::controlStateDidChange() { setNeedsLayout(); }

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
  horizontalAlignment_ = alignment;
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment alignment) {
  verticalAlignment_ = alignment;
  setNeedsLayout();
}

// A disabled control and its subviews take no hits, so touches reach the view beneath.
std::shared_ptr<View> Control::hitTest(Point point) { return enabled_ ? View::hitTest(point) : nullptr; }

AccessibilityTraits Control::accessibilityTraits() const {
  AccessibilityTraits traits = View::accessibilityTraits();
  if (!enabled_) traits |= kAccessibilityTraitNotEnabled;
  if (selected_) traits |= kAccessibilityTraitSelected;
  return traits;
}

// --- Targets and actions -------------------------------------------------------------------------

void Control::addTarget(const std::shared_ptr<void>& target, Action action, ControlEvents events) {
  // An action with no callable or no events is dropped.
  if (!action || events == 0) return;
  // A null target marks the action as owned: it runs for as long as it is registered. Other
  // targets are held weakly.
  registrations_.push_back({target, target == nullptr, std::move(action), events});
}

void Control::removeTarget(const void* target, ControlEvents events) {
  for (auto& registration : registrations_) {
    // A null target matches every registration, owned ones included; a non-null target never
    // matches an owned action. Registrations left with no events are then removed.
    bool matches = target == nullptr || (!registration.ownsAction && registration.target.lock().get() == target);
    if (matches) registration.events &= ~events;
  }
  std::erase_if(registrations_, [](const Registration& r) { return r.events == 0; });
}

ControlEvents Control::allControlEvents() const {
  ControlEvents all = 0;
  for (const auto& registration : registrations_)
    if (registration.ownsAction || !registration.target.expired()) all |= registration.events;
  return all;
}

void Control::sendActionsForControlEvents(ControlEvents events) { sendActions(events, nullptr); }

void Control::sendAction(const Action& action, const Event* event) { action(*this, event); }

void Control::sendActions(ControlEvents events, const Event* event) {
  // Actions may add or remove targets, or drop the last reference to this control.
  auto self = weak_from_this().lock();
  // Events go lowest bit first: for TouchUpInside|PrimaryActionTriggered, every bit-6 action runs
  // before any bit-13 action.
  for (int bit = 0; bit < 64; ++bit) {
    ControlEvents one = ControlEvents(1) << bit;
    if ((events & one) == 0) continue;
    // Copied per bit, so actions may add or remove registrations. An action added now runs for
    // later bits of this same call if it listens to them.
    std::vector<Registration> registrations = registrations_;
    for (const auto& registration : registrations) {
      if ((registration.events & one) == 0) continue;
      if (registration.ownsAction) {
        sendAction(registration.action, event);
      } else if (auto target = registration.target.lock()) {
        sendAction(registration.action, event);
      }
    }
  }
  // Registrations whose target has gone are pruned after dispatch.
  std::erase_if(registrations_, [](const Registration& r) { return !r.ownsAction && r.target.expired(); });
}

// --- Tracking ----------------------------------------------------------------------------------

bool Control::beginTracking(const Touch&, const Event*) { return true; }
bool Control::continueTracking(const Touch&, const Event*) { return true; }
void Control::endTracking(const Touch*, const Event*) {}
void Control::cancelTracking(const Event*) {}

bool Control::trackingInside(const Touch& touch) const {
  Point p = touch.locationInView(this);
  if (pointInside(p)) return true;
  Rect b = bounds();
  // Within 70 points of the bounds also counts: on a control 44 wide, x = 100 still lies inside,
  // since 100 ≤ 44 + 70.
  return p.x >= b.minX() - kControlTrackingMargin && p.x <= b.maxX() + kControlTrackingMargin &&
         p.y >= b.minY() - kControlTrackingMargin && p.y <= b.maxY() + kControlTrackingMargin;
}

std::shared_ptr<Touch> Control::trackedIn(const TouchSet& touches) const {
  auto tracked = trackedTouch_.lock();
  if (!tracked) return nullptr;
  auto found = std::find(touches.begin(), touches.end(), tracked);
  return found == touches.end() ? nullptr : tracked;
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
  // Only the first touch of the set is tracked. Further touches are ignored while one is tracked
  // or the control is disabled.
  if (!enabled_ || trackedTouch_.lock() || touches.empty()) return;
  const auto& touch = touches.front();
  trackedTouch_ = touch;
  touchInside_ = true;
  // Even when beginTracking declines, the control highlights and sends touch down; only later
  // moves and the lift are ignored.
  tracking_ = beginTracking(*touch, &event);
  setHighlighted(true);
  ControlEvents down = kControlEventTouchDown;
  // A second or later tap also sends touch-down-repeat.
  if (touch->tapCount() > 1) down |= kControlEventTouchDownRepeat;
  sendActions(down, &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
  auto touch = trackedIn(touches);
  if (!touch || !tracking_) return;
  bool wasInside = touchInside_;
  touchInside_ = trackingInside(*touch);
  setHighlighted(touchInside_);
  ControlEvents events = touchInside_ ? kControlEventTouchDragInside : kControlEventTouchDragOutside;
  // Enter and exit are sent only when the touch crosses the edge; drag inside or outside is sent
  // on every move.
  if (touchInside_ != wasInside) events |= touchInside_ ? kControlEventTouchDragEnter : kControlEventTouchDragExit;
  sendActions(events, &event);
  // Once this returns false, later moves send nothing and the lift sends no up event.
  if (tracking_ && !continueTracking(*touch, &event)) tracking_ = false;
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
  auto touch = trackedIn(touches);
  if (!touch) return;
  bool wasTracking = tracking_;
  touchInside_ = trackingInside(*touch);
  // Tracking is cleared and the highlight removed before the up events run, so actions see a
  // settled control.
  trackedTouch_.reset();
  tracking_ = false;
  setHighlighted(false);
  if (!wasTracking) return;
  endTracking(touch.get(), &event);
  sendActions(touchInside_ ? touchUpInsideEvents() : kControlEventTouchUpOutside, &event);
  // Reset only after sending, so actions can still read isTouchInside.
  touchInside_ = false;
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
  auto touch = trackedIn(touches);
  if (!touch) return;
  bool wasTracking = tracking_;
  trackedTouch_.reset();
  tracking_ = false;
  // Cleared before the cancel event, so its actions see the touch as outside.
  touchInside_ = false;
  setHighlighted(false);
  if (!wasTracking) return;
  cancelTracking(&event);
  sendActions(kControlEventTouchCancel, &event);
}

}  // namespace platform::ui
