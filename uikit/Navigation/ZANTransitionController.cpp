// The transition controller: choosing the animators, the screens' states and their tear-down.
#include "uikit/Navigation/ZANTransitionController.h"

#include <algorithm>

#include "uikit/Navigation/ZANTransitionHeaderCrossfade.h"
#include "uikit/Navigation/ZANTransitionHorizontalSlide.h"

using platform::ui::AnimatedTransitioning;
using platform::ui::ViewController;

ZANTransitionController::ZANTransitionController() = default;

// The current state is also in cachedStates_, so clearing the pointer first and then tearing down
// the whole cache releases every screen and removes every installed recogniser, the current one's
// included.
ZANTransitionController::~ZANTransitionController() {
  currentState_ = nullptr;
  for (const auto& state : cachedStates_) state->tearDown();
}

void ZANTransitionController::registerAnimatedTransitioningProvider(AnimatedTransitioningProvider provider) {
  // An empty function is dropped here, so animationControllerForOperation can call every stored
  // provider without a check.
  if (provider) registeredAnimatedTransitioningProviders_.push_back(std::move(provider));
}

// This is a linear search that compares shared pointers by identity. A nullptr screen also gets a
// state, and a later nullptr finds that same state.
std::shared_ptr<ZANTransitionControllerState> ZANTransitionController::stateFromViewController(
    const std::shared_ptr<ViewController>& viewController) {
  for (const auto& state : cachedStates_) {
    if (state->viewController() == viewController) return state;
  }
  auto state = std::make_shared<ZANTransitionControllerState>(viewController);
  cachedStates_.push_back(state);
  return state;
}

// The cache is swapped out before any tear-down, so it is consistent while states are torn down.
// Example: with cache {A, B, C} and B current, the cache becomes {B}, and A and C are torn down.
// With no current state the cache empties and every state is torn down.
void ZANTransitionController::removeAllNonCurrentStates() {
  States former = std::exchange(cachedStates_, {});
  if (currentState_) cachedStates_.push_back(currentState_);
  for (const auto& state : former) {
    if (state != currentState_) state->tearDown();
  }
}

ZANTransitionComponents ZANTransitionController::componentOptionsForTransition(
    const std::shared_ptr<AnimatedTransitioning>& animator) {
  // Kit transitions implement ZANTransitionProtocol beside the platform interface, so a
  // dynamic_cast tells them apart. A nullptr animator fails the cast and gets the view-only
  // answer.
  if (auto* transition = dynamic_cast<ZANTransitionProtocol*>(animator.get())) {
    return transition->supportedTransitionComponents();
  }
  return kZANTransitionComponentView;
}

ZANTransitionComponents ZANTransitionController::componentOptionsForTransition(
    const std::shared_ptr<platform::ui::InteractiveTransitioning>& transition) {
  if (auto* kit = dynamic_cast<ZANTransitionProtocol*>(transition.get())) return kit->supportedTransitionComponents();
  return kZANTransitionComponentView;
}

void ZANTransitionController::willShowViewController(platform::ui::NavigationController& navigation,
                                                     const std::shared_ptr<ViewController>& shown, bool animated) {
  // This makes a state for the shown screen if it had none. The state's own will-show does
  // nothing.
  stateFromViewController(shown)->willShowViewController(navigation, shown, animated);
}

void ZANTransitionController::didShowViewController(platform::ui::NavigationController& navigation,
                                                    const std::shared_ptr<ViewController>& shown, bool animated) {
  // The current state must be set before the prune. Otherwise the shown screen's state would be
  // torn down with the others.
  currentState_ = stateFromViewController(shown);
  removeAllNonCurrentStates();
  // The state may be torn down by what the notice starts; hold it for the call.
  auto current = currentState_;
  current->didShowViewController(navigation, shown, animated);
}

std::shared_ptr<platform::ui::InteractiveTransitioning> ZANTransitionController::interactionControllerForAnimationController(
    platform::ui::NavigationController& navigation, const std::shared_ptr<AnimatedTransitioning>& animator) {
  // The copy keeps the state alive through the call. Before the first did-show there is no current
  // state, so no interactive transition is offered.
  auto current = currentState_;
  return current ? current->interactionControllerForAnimationController(navigation, animator) : nullptr;
}

std::shared_ptr<AnimatedTransitioning> ZANTransitionController::animationControllerForOperation(
    platform::ui::NavigationController& navigation, NavigationOperation operation,
    const std::shared_ptr<void>& operationContext, const std::shared_ptr<ViewController>& from,
    const std::shared_ptr<ViewController>& to) {
  // Both states are fetched, or made and cached, before any provider runs. They are the states
  // that record the chosen animator.
  auto fromState = stateFromViewController(from);
  auto toState = stateFromViewController(to);
  std::shared_ptr<AnimatedTransitioning> animator;
  for (const auto& provider : registeredAnimatedTransitioningProviders_) {
    animator = provider(navigation, from, to, operation, operationContext);
    if (animator) break;
  }
  // When no provider answers, the horizontal slide for the operation is used. Whatever it returns,
  // even nullptr, is recorded on both states and returned.
  if (!animator) animator = ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(operation);
  fromState->setAnimatedTransition(animator);
  toState->setAnimatedTransition(animator);
  return animator;
}

std::shared_ptr<AnimatedTransitioning> ZANTransitionController::headerAnimationControllerForOperation(
    platform::ui::NavigationController&, NavigationOperation operation, const std::shared_ptr<void>&,
    const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&) {
  // Before the first did-show there is no current state, and the cross-fade is always used.
  // Otherwise the interactive transition is checked first, then the animator. If either one lists
  // kZANTransitionComponentHeader, nullptr is returned so that no second header animation runs.
  if (currentState_) {
    if (componentOptionsForTransition(currentState_->interactiveTransition()) & kZANTransitionComponentHeader) return nullptr;
    if (componentOptionsForTransition(currentState_->animatedTransition()) & kZANTransitionComponentHeader) return nullptr;
  }
  return ZANTransitionHeaderCrossfade::headerCrossfadeTransitionForOperation(operation);
}
