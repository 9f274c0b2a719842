// Gesture recognisers: objects attached to a view that watch the touches on it and its subviews
// and turn them into a gesture (a tap, a pan, a long press), telling their targets as the gesture
// goes through its states.
//
// A recogniser starts possible. A discrete one (tap) goes to ended ("recognised") or failed; a
// continuous one (pan, long press) goes to began, changed any number of times, then ended or
// cancelled, or fails before it begins. Targets are told at began, changed, ended and cancelled.
// When all its touches have lifted after it ended, failed or was cancelled, it is reset to
// possible. "state" is observable by key-value observing, with the states' numbers.
//
// Recognisers that see the same touches compete: when one begins or recognises, the others that
// may not recognise with it simultaneously (neither delegate says so) fail, and one that has begun
// keeps the others from beginning. A recogniser that requires another to fail (explicitly, by
// its delegate, or by the other's delegate) waits in possible until the other fails, and fails when
// the other recognises. Recognisers receive touches before views: with cancelsTouchesInView (the
// default) a recognised gesture cancels its touches in the view; with delaysTouchesBegan the view
// sees no touch until the recogniser has failed; with delaysTouchesEnded (the default) the view
// sees the end of a touch only once the recogniser has failed or recognised.
//
// Main thread only. A view owns its recognisers (a view may add them in its constructor); a
// recogniser holds its view, delegate, targets and the recognisers it requires to fail weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/observe/observable_object.h"
#include "platform/ui/touch/event.h"
#include "platform/ui/touch/peekable_weak.h"
#include "platform/ui/touch/touch.h"

namespace platform::ui {

class GestureArena;

// Numbered as the platform numbers them; Recognized is Ended.
enum class GestureRecognizerState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr GestureRecognizerState kGestureRecognizerStateRecognized = GestureRecognizerState::Ended;

// Every method is optional: nullopt is "not implemented", which counts as the platform's default
// (yes, yes, no, no, no).
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual std::optional<bool> gestureRecognizerShouldBegin(GestureRecognizer&) { return std::nullopt; }
  virtual std::optional<bool> shouldReceiveTouch(GestureRecognizer&, const Touch&) { return std::nullopt; }
  virtual std::optional<bool> shouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) {
    return std::nullopt;
  }
  // Whether the first must wait for the second to fail.
  virtual std::optional<bool> shouldRequireFailureOf(GestureRecognizer&, GestureRecognizer&) { return std::nullopt; }
  // Whether the second must wait for the first to fail.
  virtual std::optional<bool> shouldBeRequiredToFailBy(GestureRecognizer&, GestureRecognizer&) {
    return std::nullopt;
  }
};

class GestureRecognizer : public ObservableObject {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer();
  // A recogniser whose action goes to `target` (held weakly; the action runs only while it lives).
  GestureRecognizer(const std::shared_ptr<void>& target, Action action);
  ~GestureRecognizer() override;

  // --- Targets and delegate --------------------------------------------------------------------
  // Adds an action for `target`; a null target makes the recogniser hold the action itself.
  void addTarget(const std::shared_ptr<void>& target, Action action);
  // Removes every action of `target` (null: every action of every target).
  void removeTarget(const void* target);

  const std::weak_ptr<GestureRecognizerDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

  // --- State -----------------------------------------------------------------------------------
  GestureRecognizerState state() const { return state_; }
  // Turning a recogniser off while it follows a gesture cancels the gesture (fails it when it had
  // not begun); it then ignores touches until turned on again.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  std::shared_ptr<View> view() const;

  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool value) { cancelsTouchesInView_ = value; }
  bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
  void setDelaysTouchesBegan(bool value) { delaysTouchesBegan_ = value; }
  bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
  void setDelaysTouchesEnded(bool value) { delaysTouchesEnded_ = value; }

  // This recogniser waits for `other` to fail before it leaves possible, and fails when it
  // recognises.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

  // --- Where ------------------------------------------------------------------------------------
  // The centre of the touches, in `view`'s bounds space (nullptr: the window's); after the last
  // touch lifted, where it lifted.
  virtual Point locationInView(const View* view) const;
  // Touches still down that this recogniser receives.
  std::size_t numberOfTouches() const;
  // Whether the recogniser receives `touch` (it came down on its view and was not ignored).
  bool receivesTouch(const Touch& touch) const;
  Point locationOfTouch(std::size_t index, const View* view) const;

  // --- For subclasses and arbitration ------------------------------------------------------------
  // Whether this recogniser may keep `other` from recognising, and the reverse; both yes by default.
  virtual bool canPreventGestureRecognizer(const GestureRecognizer& other) const;
  virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer& other) const;
  virtual bool shouldRequireFailureOfGestureRecognizer(const GestureRecognizer& other) const;
  virtual bool shouldBeRequiredToFailByGestureRecognizer(const GestureRecognizer& other) const;

  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  // The default cancels a gesture that began and fails one that had not.
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

 protected:
  // Asks for a state change; the arbitration above decides whether and when it happens (a wait
  // for a failure requirement, a refusal by the delegate or by a recogniser that began first).
  void setState(GestureRecognizerState state);
  // Called when the recogniser goes back to possible; subclasses clear what they follow.
  virtual void reset();
  // Stops receiving `touch` (it stays down for views and other recognisers).
  void ignoreTouch(const Touch& touch);
  // The touches this recogniser receives that are still down.
  TouchSet activeTouches() const;
  // Every touch this recogniser receives, lifted ones included, in the order they came down.
  const TouchSet& receivedTouches() const { return touches_; }

 private:
  friend class GestureArena;
  friend class View;
  struct Target {
    std::weak_ptr<void> target;
    bool ownsAction;  // no target: runs for the recogniser's life
    Action action;
  };

  void sendActions();
  void applyState(GestureRecognizerState state);
  // Ends what the recogniser follows and forgets its view (removed, or the view goes away).
  void leaveView();

  std::vector<Target> targets_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  View* view_ = nullptr;  // the view owns the recogniser and clears this when it goes
  std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
  TouchSet touches_;  // received, in the order they came down
  Point lastLocation_;  // window coordinates, the centre when the touches were last seen
  PeekableWeak<Window> lastWindow_;  // of those touches
  std::optional<GestureRecognizerState> pendingState_;  // waiting for a failure requirement
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool delaysTouchesBegan_ = false;
  bool delaysTouchesEnded_ = true;
  bool active_ = false;  // in the arena
};

}  // namespace platform::ui
