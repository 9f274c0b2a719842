// The recogniser base: targets, state as an observable property, where the touches are, and the
// default touch handling. Arbitration lives in the arena.
#include "platform/ui/gesture/gesture_recognizer.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/ui/gesture/internal/gesture_arena.h"
#include "platform/ui/touch/internal/scratch_vectors.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

GestureRecognizer::GestureRecognizer() {
  // The state is exposed as its number. The enabled setter reads a JSON bool and treats anything
  // else as false.
  declareProperty("state", [this] { return PropertyValue(static_cast<int>(state_)); });
  declareProperty("enabled", [this] { return PropertyValue(enabled_); },
                  [this](const PropertyValue& v) { setEnabled(v.json().boolValue().value_or(false)); });
}

GestureRecognizer::GestureRecognizer(const std::shared_ptr<void>& target, Action action) : GestureRecognizer() {
  addTarget(target, std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(const std::shared_ptr<void>& target, Action action) {
  // An empty action is dropped. Adding the same target twice keeps both entries, so its action
  // runs twice.
  if (!action) return;
  targets_.push_back({target, target == nullptr, std::move(action)});
}

void GestureRecognizer::removeTarget(const void* target) {
  if (target == nullptr) {
    targets_.clear();
    return;
  }
  // Actions held by the recogniser itself are never removed here, and targets that have expired no
  // longer match.
  std::erase_if(targets_, [&](const Target& t) { return !t.ownsAction && t.target.lock().get() == target; });
}

void GestureRecognizer::sendActions() {
  // The actions run from a copy, as an action may add or remove targets; the copy's storage is
  // reused from one change of state to the next.
  static ScratchVectors<Target> scratch;
  auto targets = scratch.lease();
  targets->assign(targets_.begin(), targets_.end());
  for (const auto& target : *targets) {
    if (target.ownsAction) {
      target.action(*this);
    } else if (auto alive = target.target.lock()) {
      target.action(*this);
    }
  }
  // Afterwards, entries whose target has expired are pruned.
  std::erase_if(targets_, [](const Target& t) { return !t.ownsAction && t.target.expired(); });
}

void GestureRecognizer::applyState(GestureRecognizerState state) {
  // Observers hear nothing when the state does not change.
  if (state == state_) return;
  changeProperty("state", [&] { state_ = state; });
}

// Subclasses never set state_ directly; every request goes through the arena's rules.
void GestureRecognizer::setState(GestureRecognizerState state) { GestureArena::shared().requestState(*this, state); }

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  changeProperty("enabled", [&] { enabled_ = enabled; });
  // Observers hear of the change before a gesture that was running is withdrawn. Enabling again
  // does nothing more.
  if (!enabled) GestureArena::shared().withdraw(*this);
}

std::shared_ptr<View> GestureRecognizer::view() const {
  // view_ is a raw pointer. The result is null when the view is not owned by a shared_ptr, as
  // during its construction.
  return view_ ? view_->weak_from_this().lock() : nullptr;
}

void GestureRecognizer::leaveView() {
  // The withdrawal happens while view_ is still set.
  GestureArena::shared().withdraw(*this);
  view_ = nullptr;
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  PLATFORM_ASSERT(other.get() != this, "a recogniser cannot wait for its own failure");
  // A null other is ignored and duplicates are kept. The entry is weak, so it stops counting once
  // other is destroyed.
  if (other) requiredToFail_.push_back(other);
}

void GestureRecognizer::reset() {}

void GestureRecognizer::ignoreTouch(const Touch& touch) {
  // The touch is skipped by later deliveries and no longer delays this recogniser's reset.
  std::erase_if(touches_, [&](const auto& t) { return t.get() == &touch; });
}

TouchSet GestureRecognizer::activeTouches() const {
  TouchSet result;
  for (const auto& touch : touches_)
    if (isTouchDown(*touch)) result.push_back(touch);
  return result;
}

std::size_t GestureRecognizer::numberOfTouches() const {
  return static_cast<std::size_t>(std::count_if(touches_.begin(), touches_.end(), [](const auto& t) { return isTouchDown(*t); }));
}

bool GestureRecognizer::receivesTouch(const Touch& touch) const {
  return std::any_of(touches_.begin(), touches_.end(), [&](const auto& t) { return t.get() == &touch; });
}

// A null view, or a window that has gone, gives window coordinates.
Point GestureRecognizer::locationInView(const View* view) const {
  const Window* window = lastWindow_.get();
  if (view == nullptr || !window) return lastLocation_;
  return view->convertPointFrom(lastLocation_, window);
}

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
  // The index counts only touches still down. With touches A lifted and B and C down, index 1 is
  // C. An index out of range asserts and returns a default Point.
  for (const auto& touch : touches_) {
    if (!isTouchDown(*touch)) continue;
    if (index-- == 0) return touch->locationInView(view);
  }
  PLATFORM_ASSERT(false, "no touch at that index");
  return {};
}

// Both defaults allow prevention, and both failure-requirement defaults say no.
bool GestureRecognizer::canPreventGestureRecognizer(const GestureRecognizer&) const { return true; }
bool GestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer&) const { return true; }
bool GestureRecognizer::shouldRequireFailureOfGestureRecognizer(const GestureRecognizer&) const { return false; }
bool GestureRecognizer::shouldBeRequiredToFailByGestureRecognizer(const GestureRecognizer&) const { return false; }

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
// Through the arena this becomes Failed from Possible, and Cancelled once begun.
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) { setState(GestureRecognizerState::Cancelled); }

// --- Views hold recognisers ------------------------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  // Adding to the same view does nothing. Moving from another view removes the recogniser there
  // first, which withdraws what it was following.
  PLATFORM_ASSERT(recognizer != nullptr, "no recogniser to add");
  View* current = recognizer->view_;
  if (current == this) return;
  if (current) current->removeGestureRecognizer(*recognizer);
  gestureRecognizers_.push_back(recognizer);
  recognizer->view_ = this;
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer) {
  auto found = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                            [&](const auto& r) { return r.get() == &recognizer; });
  if (found == gestureRecognizers_.end()) return;
  // The copy keeps the recogniser alive past the erase, until leaveView returns.
  auto keep = *found;  // alive until it has left
  gestureRecognizers_.erase(found);
  keep->leaveView();
}

// Views let every recogniser begin by default.
bool View::gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

}  // namespace platform::ui
