// The arena: the recognisers that follow touches at the moment, and the rules by which they
// compete (see gesture_recognizer.h). The touch delivery enters recognisers when a touch comes down
// on their views and asks the arena whether a view's delivery must wait; the recognisers ask it to
// change their state.
//
// Main thread only; one arena for the process.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/touch/internal/scratch_vectors.h"

namespace platform::ui {

// A touch still on the screen: neither ended nor cancelled.
inline bool isTouchDown(const Touch& touch) {
  return touch.phase() != TouchPhase::Ended && touch.phase() != TouchPhase::Cancelled;
}

class GestureArena {
 public:
  static GestureArena& shared();

  // The recognisers that receive a touch coming down on `view`: its own and its ancestors', nearest
  // first, those that are on, not finished, and whose delegate accepts the touch. Each is entered.
  std::vector<std::shared_ptr<GestureRecognizer>> recognizersForNewTouch(View& view, const std::shared_ptr<Touch>& touch);

  // Hands the event's changed touches to the recognisers that receive them.
  void deliver(const Event& event);
  // Resets the recognisers that finished and whose touches all lifted, and lets them leave.
  void resetFinished();

  // Whether `touch`'s delivery of `phase` to its view must wait for a recogniser to decide.
  bool delaysViewDelivery(const Touch& touch, TouchPhase phase) const;

  // A recogniser asks for a state.
  void requestState(GestureRecognizer& recognizer, GestureRecognizerState state);
  // A recogniser stops following (removed from its view, or turned off).
  void withdraw(GestureRecognizer& recognizer);

  // Whether the two may recognise at the same time.
  static bool simultaneous(GestureRecognizer& a, GestureRecognizer& b);
  // Whether `waiter` must wait for `other` to fail.
  static bool requiresFailure(GestureRecognizer& waiter, GestureRecognizer& other);

 private:
  void enter(const std::shared_ptr<GestureRecognizer>& recognizer);
  void tryToLeavePossible(GestureRecognizer& recognizer, GestureRecognizerState target);
  void fail(GestureRecognizer& recognizer);
  // After `recognizer` failed: waiting recognisers try again, and views get what waited for it.
  void afterFailure(GestureRecognizer& recognizer);
  void afterRecognition(GestureRecognizer& recognizer);
  bool isWaiting(GestureRecognizer& recognizer, bool& blockedForGood);
  void flushTouchesOf(const GestureRecognizer& recognizer);

  std::vector<std::shared_ptr<GestureRecognizer>> active_;
  int deliveryDepth_ = 0;
  // Recognisers that left the arena while a delivery was under way, held until it ends: a delivery
  // walks the recognisers by address, without taking a hold of each at every event.
  std::vector<std::shared_ptr<GestureRecognizer>> retired_;
  // Storage that every delivery reuses: the recognisers delivered to, and the touches by phase.
  ScratchVectors<GestureRecognizer*> deliveryScratch_;
  ScratchVectors<std::shared_ptr<GestureRecognizer>> recognizerScratch_;
  ScratchVectors<std::shared_ptr<Touch>> touchScratch_;
};

}  // namespace platform::ui
