// The touch delivery: live touches per window and finger, hit-testing, tap counts, the order of
// delivery (recognisers first, then views) and the view deliveries that wait for recognisers.
#include "platform/ui/touch/internal/touch_dispatcher.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gesture/internal/gesture_arena.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// A touch that comes down within this time of the last lift, this close to it, counts one more tap.
constexpr double kMultiTapInterval = 0.35;  // seconds
constexpr double kMultiTapDistance = 45;    // points

// Ended and Cancelled are the two phases after which a touch leaves the live list at the end of
// dispatch, and after which its view no longer counts as holding it.
bool finishes(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }

}  // namespace

// There is one dispatcher for the process, made on first use. Injection and cancelAll both reach
// it here, so the live touches and the last tap are shared by every window.
TouchDispatcher& TouchDispatcher::shared() {
  static TouchDispatcher dispatcher;
  return dispatcher;
}

// A new touch continues the last lift's count only if that lift was in this same window, no more
// than 0.35 s earlier, and within 45 points; otherwise it counts 1. A window that has gone away
// locks to null and never matches. Example: last lift of count 1 at (100, 100) at time 2.0. A
// touch at (130, 140) at 2.3 is 50 points away and counts 1; one at (120, 130) is about 36 points
// away and counts 2.
int TouchDispatcher::tapCountFor(const Window& window, Point location, double time) const {
  if (lastTap_.count == 0 || lastTap_.window.lock().get() != &window) return 1;
  double dx = location.x - lastTap_.location.x, dy = location.y - lastTap_.location.y;
  if (time - lastTap_.time > kMultiTapInterval || std::hypot(dx, dy) > kMultiTapDistance) return 1;
  return lastTap_.count + 1;
}

// The new view is refused if any live touch sits in another view and either that view or the new
// one is exclusive. Ignored touches never block. Touches already in the same view never block
// either, so an exclusive view can still take several fingers itself.
bool TouchDispatcher::refusedByExclusiveTouch(const View& view) const {
  for (const auto& live : live_) {
    auto other = live.touch->view();
    if (live.touch->ignored_ || !other || other.get() == &view) continue;
    if (other->isExclusiveTouch() || view.isExclusiveTouch()) return true;
  }
  return false;
}

// Builds the Began touch with its window, its location (also used as its previous location) and
// its tap count, then hit-tests. A hidden window, a miss or an exclusive refusal gives a touch
// marked ignored, with no view and no recognisers. dispatch still keeps that touch live, so later
// steps of its finger update it instead of starting a new touch.
std::shared_ptr<Touch> TouchDispatcher::begin(Window& window, const TouchStep& step, double time) {
  auto touch = std::make_shared<Touch>();
  touch->phase_ = TouchPhase::Began;
  touch->timestamp_ = time;
  touch->window_ = std::static_pointer_cast<Window>(window.shared_from_this());
  touch->location_ = touch->previous_ = step.location;
  touch->tapCount_ = tapCountFor(window, step.location, time);
  std::shared_ptr<View> view = window.isHidden() ? nullptr : window.hitTest(step.location);
  if (!view || refusedByExclusiveTouch(*view)) {
    touch->ignored_ = true;
    return touch;
  }
  touch->view_ = view;
  // The arena chooses the recognisers that take part in this touch, given the hit view; the touch
  // keeps them.
  for (const auto& recognizer : GestureArena::shared().recognizersForNewTouch(*view, touch))
    touch->recognizers_.push_back(recognizer);
  return touch;
}

// Turns the steps of one time into one event. Every live touch first becomes stationary, and the
// steps then update touches or create them. Recognisers get the event before any view. Views then
// get grouped callbacks in the order Began, Moved, Ended, Cancelled. Finished touches leave the
// live list only at the end.
void TouchDispatcher::dispatch(Window& window, std::span<const TouchStep> steps, double time) {
  // Touches of a window that went away can never end; they leave with it.
  std::erase_if(live_, [](const Live& live) { return live.touch->window_.expired(); });
  // Resetting first makes a finger with no step at this time report Stationary, with its previous
  // location equal to its current one; a finger that moves gets its previous location from the
  // last event.
  for (auto& live : live_) {
    live.touch->phase_ = TouchPhase::Stationary;
    live.touch->previous_ = live.touch->location_;
  }
  auto changedLease = changedTouches_.lease();
  TouchSet& changed = *changedLease;
  for (const auto& step : steps) {
    auto found = std::find_if(live_.begin(), live_.end(), [&](const Live& live) {
      // A finger is matched only within this window, so the same finger number can be down in two
      // windows at once.
      return live.finger == step.finger && live.touch->window_.get() == &window;
    });
    if (step.phase == TouchPhase::Began) {
      // A second Began for a finger that is already down is dropped.
      if (found != live_.end()) continue;
      auto touch = begin(window, step, time);
      live_.push_back({touch, step.finger});
      changed.push_back(touch);
      continue;
    }
    // A step for a finger that is not down is dropped.
    if (found == live_.end()) continue;
    Touch& touch = *found->touch;
    // After the reset above, Began or a finishing phase can only come from an earlier step of this
    // finger in this same batch, so that earlier step is the one that counts.
    if (touch.phase_ == TouchPhase::Began || finishes(touch.phase_)) continue;  // two steps at one time
    touch.location_ = step.location;
    touch.timestamp_ = time;
    touch.phase_ = step.phase;
    // A Stationary step still moves the finger and stamps the time, but it is not a change. If no
    // step changed anything, no event is sent.
    if (step.phase != TouchPhase::Stationary) changed.push_back(found->touch);
  }
  if (changed.empty()) return;

  event_.timestamp_ = time;
  event_.touches_.clear();
  // The event lists every accepted live touch, changed or not, so recognisers also see the fingers
  // that rest.
  for (const auto& live : live_)
    if (!live.touch->ignored_) event_.touches_.push_back(live.touch);

  GestureArena& arena = GestureArena::shared();
  // Recognisers get the event before any view, so the arena's answers below, whether a view
  // delivery waits, already reflect this event.
  arena.deliver(event_);

  // Views, grouped by view and phase; a touch whose earlier deliveries still wait queues behind them.
  struct Group {
    std::shared_ptr<View> view;
    TouchPhase phase;
    TouchSet touches;
  };
  std::vector<Group> groups;
  for (const auto& touch : changed) {
    // Ignored touches never had a view, and a touch cancelled in its view gets nothing more from
    // this path.
    if (touch->ignored_ || touch->viewCancelled_) continue;
    auto view = touch->view();
    if (!view) continue;
    Touch::Pending what{touch->phase_, touch->location_, touch->previous_, touch->timestamp_};
    // Once one delivery of a touch waits, every later delivery queues behind it, so a view never
    // sees phases out of order; flush drains the queue later.
    if (!touch->pending_.empty() || arena.delaysViewDelivery(*touch, touch->phase_)) {
      touch->pending_.push_back(what);
      continue;
    }
    // viewHasTouch_ records that the view has seen Began but no end yet; cancelInView relies on it
    // to decide whether a Cancelled is owed.
    if (touch->phase_ == TouchPhase::Began) touch->viewHasTouch_ = true;
    if (finishes(touch->phase_)) touch->viewHasTouch_ = false;
    // There is one callback per view and phase: two fingers that move in one view at this time
    // arrive together in one touch set.
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.view == view && g.phase == touch->phase_; });
    if (group == groups.end()) groups.push_back({view, touch->phase_, {touch}});
    else group->touches.push_back(touch);
  }
  // The phase order is the same across all views, so every Began of this event is sent before any
  // Moved, Ended or Cancelled. Stationary never forms a group, because stationary touches are not
  // in changed.
  for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled})
    for (const auto& group : groups)
      if (group.phase == phase) callView(*group.view, phase, group.touches, event_);

  for (const auto& touch : changed) {
    if (touch->phase_ == TouchPhase::Ended && !touch->ignored_) {
      int count = touch->tapCount_;
      // Only an accepted touch that ended normally records the last tap, with its own count. A
      // cancelled touch leaves the last tap as it was.
      lastTap_ = {window.weak_from_this(), touch->location_, time, count};
    }
  }
  // Finished touches leave the live list only after recognisers and views have both had this
  // event.
  live_.erase(std::remove_if(live_.begin(), live_.end(), [](const Live& live) { return finishes(live.touch->phase_); }),
              live_.end());
  arena.resetFinished();
}

// Makes one Cancelled step for each live touch, at its last location and time, grouped by window;
// touches of windows that are gone are skipped. Each window's steps then go through dispatch at
// the last event's time, so cancelling takes the same path as an injected cancel.
void TouchDispatcher::cancelAll() {
  std::vector<std::pair<std::shared_ptr<View>, std::vector<TouchStep>>> byWindow;
  for (const auto& live : live_) {
    auto window = live.touch->window_.lock();
    if (!window) continue;
    auto entry = std::find_if(byWindow.begin(), byWindow.end(), [&](const auto& e) { return e.first == window; });
    if (entry == byWindow.end()) entry = byWindow.insert(byWindow.end(), {window, {}});
    entry->second.push_back({live.finger, TouchPhase::Cancelled, live.touch->location_, live.touch->timestamp_});
  }
  for (const auto& [window, steps] : byWindow)
    dispatch(static_cast<Window&>(*window), steps, event_.timestamp_);
}

// Stationary has no view callback.
void TouchDispatcher::callView(View& view, TouchPhase phase, const TouchSet& touches, const Event& event) {
  switch (phase) {
    case TouchPhase::Began: view.touchesBegan(touches, event); break;
    case TouchPhase::Moved: view.touchesMoved(touches, event); break;
    case TouchPhase::Ended: view.touchesEnded(touches, event); break;
    case TouchPhase::Cancelled: view.touchesCancelled(touches, event); break;
    case TouchPhase::Stationary: break;
  }
}

// Sends one queued snapshot to the touch's view alone, together with the current event_. If the
// view is gone, the snapshot is dropped. viewHasTouch_ follows the replayed phase, not the live
// one.
void TouchDispatcher::deliverToView(const std::shared_ptr<Touch>& touch, const Touch::Pending& what) {
  auto view = touch->view();
  if (!view) return;
  // The view sees the touch as it was when this delivery happened; afterwards, as it is now.
  Touch::Pending now{touch->phase_, touch->location_, touch->previous_, touch->timestamp_};
  touch->phase_ = what.phase;
  touch->location_ = what.location;
  touch->previous_ = what.previous;
  touch->timestamp_ = what.timestamp;
  if (what.phase == TouchPhase::Began) touch->viewHasTouch_ = true;
  if (finishes(what.phase)) touch->viewHasTouch_ = false;
  callView(*view, what.phase, {touch}, event_);
  touch->phase_ = now.phase;
  touch->location_ = now.location;
  touch->previous_ = now.previous;
  touch->timestamp_ = now.timestamp;
}

// Drains the queue from the front while the arena no longer delays its head and the touch is not
// cancelled in its view. A delayed head keeps everything behind it waiting. The head is removed
// before delivery, so a callback that flushes again only sees the rest of the queue.
void TouchDispatcher::flush(const std::shared_ptr<Touch>& touch) {
  while (!touch->pending_.empty() && !touch->viewCancelled_) {
    Touch::Pending what = touch->pending_.front();
    if (GestureArena::shared().delaysViewDelivery(*touch, what.phase)) return;
    touch->pending_.erase(touch->pending_.begin());
    deliverToView(touch, what);
  }
}

// Takes effect once per touch: queued deliveries are dropped, and the view gets a Cancelled only
// if it had seen Began without an end. Afterwards dispatch and flush skip the touch for views.
void TouchDispatcher::cancelInView(const std::shared_ptr<Touch>& touch) {
  if (touch->viewCancelled_ || touch->ignored_) return;
  touch->pending_.clear();
  if (touch->viewHasTouch_) {
    deliverToView(touch, {TouchPhase::Cancelled, touch->location_, touch->previous_, touch->timestamp_});
  }
  touch->viewCancelled_ = true;
}

}  // namespace platform::ui
