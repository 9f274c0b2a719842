// A move of the older navigation container from one navigation state to the next: the face every
// transition class shows the container (ZANUINavigationStateTransition) and the container's face
// toward a transition (ZANUINavigationStateTransitionDelegate). A transition class is made by its
// registered name (platform::ClassRegistry) and set up with initWithCurrentState.
//
// Main thread only. A transition holds its states and its chained transition strongly, the
// container and the delegate weakly.
#pragma once

#include <functional>
#include <memory>

class ZANUINavigationController;
class ZANUINavigationState;
class ZANUINavigationStateTransition;

class ZANUINavigationStateTransitionDelegate {
 public:
  virtual ~ZANUINavigationStateTransitionDelegate() = default;
  // The transition has run every step; the container may start the chained one from here.
  virtual void transitionHasCompleted(const std::shared_ptr<ZANUINavigationStateTransition>& transition) = 0;
};

class ZANUINavigationStateTransition : public std::enable_shared_from_this<ZANUINavigationStateTransition> {
 public:
  using StatePointer = std::shared_ptr<ZANUINavigationState>;
  using Completion = std::function<void()>;

  virtual ~ZANUINavigationStateTransition() = default;

  // Sets the transition up; either state may be missing (nothing shown yet, the last screen left).
  virtual void initWithCurrentState(StatePointer currentState, StatePointer nextState, bool isPush,
                                    const std::shared_ptr<ZANUINavigationController>& navigationController,
                                    const std::shared_ptr<ZANUINavigationStateTransitionDelegate>& delegate) = 0;
  // Runs the transition; `completion` runs after everything else is done. Not animated, it has
  // completed when this returns.
  virtual void performTransitionAnimated(bool animated, Completion completion) = 0;
  // Chains `transition` at the end of this transition's chain, to be run with `animated` and then
  // `completion` (kept with the link, so it runs when that transition completes).
  virtual void setNextTransition(std::shared_ptr<ZANUINavigationStateTransition> transition, bool animated,
                                 Completion completion = {}) = 0;
  // Finishes the containment changes of the screens that come and go.
  virtual void updateControllerHierarchy() = 0;
  // Tells the hosted view controller and the container's delegate of the push or pop.
  virtual void notifyControllerDelegateOfPushPopAnimated(bool animated) = 0;
  // A composite whose pops were all reported already tells nothing more (its own current state is
  // the first popped screen's, which must not be reported twice).
  virtual void setSkipsPushPopNotification(bool skips) { (void)skips; }

  virtual const StatePointer& currentState() const = 0;
  virtual const StatePointer& nextState() const = 0;
  virtual bool isPush() const = 0;
  virtual bool preCompositeWasPush() const = 0;
  virtual void setPreCompositeWasPush(bool push) = 0;
  virtual const std::shared_ptr<ZANUINavigationStateTransition>& nextTransition() const = 0;
  virtual bool nextTransitionIsAnimated() const = 0;
  // The completion handed over with the chained transition.
  virtual const Completion& nextTransitionCompletion() const = 0;
};
