// The arena: which recognisers receive a new touch, delivery to them, and the rules of competition
// (failure requirements, prevention, simultaneous recognition) with their effect on the views'
// touches.
#include "platform/ui/gesture/internal/gesture_arena.h"

#include <algorithm>

#include "platform/ui/touch/internal/touch_dispatcher.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

using State = GestureRecognizerState;

// Ended counts both as finished and as recognized: a recogniser in Ended still prevents others and
// blocks those that wait for its failure.
bool isFinished(State state) { return state == State::Ended || state == State::Cancelled || state == State::Failed; }
bool hasRecognized(State state) { return state == State::Began || state == State::Changed || state == State::Ended; }

// Matches by pointer identity, not by value.
bool contains(const TouchSet& touches, const Touch* touch) {
  return std::any_of(touches.begin(), touches.end(), [&](const auto& t) { return t.get() == touch; });
}

bool shareTouches(const TouchSet& a, const TouchSet& b) {
  return std::any_of(a.begin(), a.end(), [&](const auto& t) { return contains(b, t.get()); });
}

// Only an explicit true counts as yes. An expired delegate, nullopt or false all count as no.
template <class F>
bool answers(GestureRecognizer& recognizer, F&& ask) {
  auto delegate = recognizer.delegate().lock();
  return delegate && ask(*delegate) == std::optional<bool>(true);
}

}  // namespace

// A function-local static, created on first use and shared by every recogniser.
GestureArena& GestureArena::shared() {
  static GestureArena arena;
  return arena;
}

// One delegate saying yes is enough. Each delegate is asked with its own recogniser as the first
// argument.
bool GestureArena::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
  return answers(a, [&](auto& d) { return d.shouldRecognizeSimultaneouslyWith(a, b); }) ||
         answers(b, [&](auto& d) { return d.shouldRecognizeSimultaneouslyWith(b, a); });
}

// Expired entries in the explicit list never match. After the list come the subclass overrides on
// either side, then both delegates.
bool GestureArena::requiresFailure(GestureRecognizer& waiter, GestureRecognizer& other) {
  for (const auto& weak : waiter.requiredToFail_)
    if (weak.lock().get() == &other) return true;
  return waiter.shouldRequireFailureOfGestureRecognizer(other) || other.shouldBeRequiredToFailByGestureRecognizer(waiter) ||
         answers(waiter, [&](auto& d) { return d.shouldRequireFailureOf(waiter, other); }) ||
         answers(other, [&](auto& d) { return d.shouldBeRequiredToFailBy(other, waiter); });
}

void GestureArena::enter(const std::shared_ptr<GestureRecognizer>& recognizer) {
  // The active_ flag keeps a recogniser from appearing twice in active_, even when several touches
  // reach it.
  if (recognizer->active_) return;
  recognizer->active_ = true;
  active_.push_back(recognizer);
}

std::vector<std::shared_ptr<GestureRecognizer>> GestureArena::recognizersForNewTouch(View& view,
                                                                                       const std::shared_ptr<Touch>& touch) {
  std::vector<std::shared_ptr<GestureRecognizer>> result;
  // Walks from the hit view up through its superviews. The result lists the innermost view's
  // recognisers first, each view's in its own order. Disabled or finished recognisers are skipped,
  // as are those whose delegate explicitly refuses the touch. Each taken recogniser gets the touch
  // appended to touches_ and joins the arena.
  for (auto v = view.shared_from_this(); v; v = v->superview()) {
    std::vector<std::shared_ptr<GestureRecognizer>> own = v->gestureRecognizers();
    for (const auto& recognizer : own) {
      if (!recognizer->isEnabled() || isFinished(recognizer->state())) continue;
      if (auto delegate = recognizer->delegate().lock())
        if (delegate->shouldReceiveTouch(*recognizer, *touch) == std::optional<bool>(false)) continue;
      recognizer->touches_.push_back(touch);
      enter(recognizer);
      result.push_back(recognizer);
    }
  }
  return result;
}

void GestureArena::deliver(const Event& event) {
  // The depth counts nested deliveries, so that resetFinished and requestState know whether a
  // delivery is still running.
  ++deliveryDepth_;
  // Those that leave during the delivery stay alive in retired_ until it ends.
  auto recognizers = deliveryScratch_.lease();
  // A snapshot of raw pointers. active_ may change during the callbacks, and recognisers that
  // leave meanwhile are kept alive in retired_.
  for (const auto& recognizer : active_) recognizers->push_back(recognizer.get());
  // The touches by phase (Stationary's slot stays empty); the recognisers take them by reference.
  decltype(touchScratch_.lease()) byPhase[5] = {touchScratch_.lease(), touchScratch_.lease(), touchScratch_.lease(),
                                                touchScratch_.lease(), touchScratch_.lease()};
  for (const auto& recognizer : *recognizers) {
    for (auto& touches : byPhase) touches->clear();
    Point sum;
    int counted = 0;
    // Only this recogniser's touches that belong to the event count. For example, two touches at
    // (0, 0) and (10, 20) make lastLocation_ (5, 10). When none belong to the event, the previous
    // location stays.
    for (const auto& touch : recognizer->touches_) {
      if (!contains(event.allTouches(), touch.get())) continue;
      Point location = touch->locationInView(nullptr);
      if (recognizer->lastWindow_.get() != touch->window_.get()) recognizer->lastWindow_ = touch->window_;
      sum.x += location.x;
      sum.y += location.y;
      ++counted;
      if (touch->phase() != TouchPhase::Stationary) byPhase[static_cast<int>(touch->phase())]->push_back(touch);
    }
    if (counted > 0) recognizer->lastLocation_ = {sum.x / counted, sum.y / counted};
    // Checked again before each call, because an earlier callback may fail, end or disable the
    // recogniser. For one recogniser the calls run in the order began, moved, ended, cancelled.
    auto stillListening = [&] { return recognizer->active_ && recognizer->isEnabled() && !isFinished(recognizer->state()); };
    if (stillListening() && !byPhase[0]->empty()) recognizer->touchesBegan(*byPhase[0], event);
    if (stillListening() && !byPhase[1]->empty()) recognizer->touchesMoved(*byPhase[1], event);
    if (stillListening() && !byPhase[3]->empty()) recognizer->touchesEnded(*byPhase[3], event);
    if (stillListening() && !byPhase[4]->empty()) recognizer->touchesCancelled(*byPhase[4], event);
  }
  // Only the outermost delivery releases retired_. Moving it into a local and clearing retired_
  // leaves the list empty before the recognisers are destroyed at the end of the block.
  if (--deliveryDepth_ == 0 && !retired_.empty()) {
    // Released here, outside the arena's lists: a recogniser's end may reach the arena again.
    auto released = std::move(retired_);
    retired_.clear();
  }
}

void GestureArena::resetFinished() {
  // A recogniser is due once it has finished and none of its touches is down; a recogniser whose
  // touch is still down waits for a later event.
  auto due = [](const GestureRecognizer& recognizer) {
    return isFinished(recognizer.state()) &&
           std::none_of(recognizer.touches_.begin(), recognizer.touches_.end(), [](const auto& t) { return isTouchDown(*t); });
  };
  // Most events end with nothing to reset.
  if (std::none_of(active_.begin(), active_.end(), [&](const auto& recognizer) { return due(*recognizer); })) return;
  auto recognizers = recognizerScratch_.lease();
  // Iterates over a copy, because the loop erases from active_.
  recognizers->assign(active_.begin(), active_.end());
  for (const auto& recognizer : *recognizers) {
    if (!due(*recognizer)) continue;
    // Clears the touches, any pending state and the membership before going back to Possible. The
    // state change notifies observers, then reset lets the subclass clear its own data.
    recognizer->touches_.clear();
    recognizer->pendingState_.reset();
    recognizer->active_ = false;
    if (deliveryDepth_ > 0) retired_.push_back(recognizer);
    std::erase(active_, recognizer);
    recognizer->applyState(State::Possible);
    recognizer->reset();
  }
}

bool GestureArena::delaysViewDelivery(const Touch& touch, TouchPhase phase) const {
  // Only an active recogniser still in Possible delays. delaysTouchesBegan holds back every phase,
  // while delaysTouchesEnded holds back only the end of the touch.
  for (const auto& recognizer : touch.gestureRecognizers()) {
    if (!recognizer->active_ || recognizer->state() != State::Possible) continue;
    if (recognizer->delaysTouchesBegan()) return true;
    if (phase == TouchPhase::Ended && recognizer->delaysTouchesEnded()) return true;
  }
  return false;
}

void GestureArena::requestState(GestureRecognizer& recognizer, GestureRecognizerState state) {
  State current = recognizer.state();
  // Requests in a finished state, and requests for Possible, are ignored.
  if (isFinished(current) || state == State::Possible) return;
  bool possible = current == State::Possible;
  switch (state) {
    case State::Failed:
    case State::Cancelled:
      // From Possible, a Cancelled request becomes a failure, and Began or Changed both try to
      // reach Began. Once begun, Failed or Cancelled becomes Cancelled, and Began or Changed
      // becomes Changed.
      if (possible) {
        fail(recognizer);
      } else {
        recognizer.applyState(State::Cancelled);
        recognizer.sendActions();
      }
      break;
    case State::Began:
    case State::Changed:
      if (possible) {
        tryToLeavePossible(recognizer, State::Began);
      } else {
        recognizer.applyState(State::Changed);
        recognizer.sendActions();
      }
      break;
    case State::Ended:
      if (possible) {
        tryToLeavePossible(recognizer, State::Ended);
      } else {
        recognizer.applyState(State::Ended);
        recognizer.sendActions();
      }
      break;
    case State::Possible: break;
  }
  // Outside a delivery, a recogniser that has just finished with no touch down goes back to
  // Possible at once.
  if (deliveryDepth_ == 0) resetFinished();
}

// blockedForGood is only ever set to true, so the caller must start it false. It becomes true when
// a recogniser this one waits for has already recognized; waiting means one of them is still
// Possible.
bool GestureArena::isWaiting(GestureRecognizer& recognizer, bool& blockedForGood) {
  bool waiting = false;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers = active_;
  for (const auto& other : recognizers) {
    if (other.get() == &recognizer || !requiresFailure(recognizer, *other)) continue;
    if (other->state() == State::Possible) waiting = true;
    else if (hasRecognized(other->state())) blockedForGood = true;
  }
  return waiting;
}

void GestureArena::tryToLeavePossible(GestureRecognizer& recognizer, GestureRecognizerState target) {
  // Already waiting: only the target changes, so a Began and then an Ended request while waiting
  // leaves Ended pending.
  if (recognizer.pendingState_) {
    recognizer.pendingState_ = target;
    return;
  }
  bool blockedForGood = false;
  bool waiting = isWaiting(recognizer, blockedForGood);
  if (blockedForGood) return fail(recognizer);
  if (waiting) {
    recognizer.pendingState_ = target;
    return;
  }

  if (auto delegate = recognizer.delegate().lock())
    if (delegate->gestureRecognizerShouldBegin(recognizer) == std::optional<bool>(false)) return fail(recognizer);
  // The recogniser's view and each touch's view are asked once each. A null view counts as yes.
  std::vector<View*> asked;
  auto ask = [&](View* view) {
    if (view == nullptr || std::find(asked.begin(), asked.end(), view) != asked.end()) return true;
    asked.push_back(view);
    return view->gestureRecognizerShouldBegin(recognizer);
  };
  if (!ask(recognizer.view_)) return fail(recognizer);
  for (const auto& touch : recognizer.touches_)
    if (!ask(touch->view().get())) return fail(recognizer);

  // Copied because the delegate and view calls above, and the fail calls below, can change
  // active_.
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers = active_;
  for (const auto& other : recognizers) {
    // A recogniser that has already recognized and shares a touch prevents this one unless they
    // may be simultaneous and both sides allow prevention.
    if (other.get() == &recognizer || !hasRecognized(other->state())) continue;
    if (!shareTouches(recognizer.touches_, other->touches_)) continue;
    if (simultaneous(recognizer, *other)) continue;
    if (other->canPreventGestureRecognizer(recognizer) && recognizer.canBePreventedByGestureRecognizer(*other))
      return fail(recognizer);
  }

  // Reached only after every check has passed: the state changes, the targets are told, then
  // competitors are settled.
  recognizer.applyState(target);
  recognizer.sendActions();
  afterRecognition(recognizer);
}

void GestureArena::afterRecognition(GestureRecognizer& recognizer) {
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers = active_;
  for (const auto& other : recognizers) {
    if (other.get() == &recognizer || other->state() != State::Possible) continue;
    // Waiters fail whether or not they share a touch with the recogniser that recognized.
    if (requiresFailure(*other, recognizer)) {
      fail(*other);
      continue;
    }
    if (!shareTouches(other->touches_, recognizer.touches_)) continue;
    if (simultaneous(recognizer, *other)) continue;
    if (recognizer.canPreventGestureRecognizer(*other) && other->canBePreventedByGestureRecognizer(recognizer))
      fail(*other);
  }
  // The touches are copied because cancelling or flushing in the dispatcher can reach this
  // recogniser again.
  TouchSet touches = recognizer.touches_;
  for (const auto& touch : touches) {
    if (recognizer.cancelsTouchesInView()) TouchDispatcher::shared().cancelInView(touch);
    else TouchDispatcher::shared().flush(touch);
  }
}

void GestureArena::fail(GestureRecognizer& recognizer) {
  // Only a recogniser in Possible can fail. Clearing the pending state keeps it from leaving
  // Possible later.
  if (recognizer.state() != State::Possible) return;
  recognizer.pendingState_.reset();
  recognizer.applyState(State::Failed);
  afterFailure(recognizer);
}

void GestureArena::afterFailure(GestureRecognizer& recognizer) {
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers = active_;
  for (const auto& other : recognizers) {
    // Pending recognisers retry. The pending state is cleared first so the retry is not simply
    // stored again; if another requirement is still possible, it becomes pending once more.
    if (other.get() == &recognizer || other->state() != State::Possible || !other->pendingState_) continue;
    State target = *other->pendingState_;
    other->pendingState_.reset();
    tryToLeavePossible(*other, target);
  }
  // Flushing releases view delivery that this recogniser was delaying.
  flushTouchesOf(recognizer);
}

void GestureArena::flushTouchesOf(const GestureRecognizer& recognizer) {
  TouchSet touches = recognizer.touches_;
  for (const auto& touch : touches) TouchDispatcher::shared().flush(touch);
}

void GestureArena::withdraw(GestureRecognizer& recognizer) {
  State current = recognizer.state();
  // A gesture that began is cancelled and its targets are told. A recogniser still in Possible
  // fails. One that has already finished stays as it is.
  if (current == State::Began || current == State::Changed) {
    recognizer.applyState(State::Cancelled);
    recognizer.sendActions();
    flushTouchesOf(recognizer);
  } else if (current == State::Possible && recognizer.active_) {
    fail(recognizer);
  }
  if (deliveryDepth_ == 0) resetFinished();
}

}  // namespace platform::ui
