// Decides how the navigation controller animates each stack change and which gestures may start one
// interactively. The navigation controller asks it after its outside delegate: the animator of a
// change (the first that a registered provider answers, else the horizontal slide), the animator of
// the headers (nothing when the running transition moves them itself, else the header cross-fade),
// the object that steers an interactive change (the first gesture of the current screen that has
// begun), and the show notices. It keeps one state per screen it was asked about; each did-show makes
// the shown screen's state current, tears the others down and installs the pop gestures of the
// transition that brought the screen in.
//
// Main thread only. Owned by its navigation controller; releasing it tears every state down.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "uikit/Navigation/ZANNavigationControllerDelegate.h"
#include "uikit/Navigation/ZANTransitionControllerState.h"

class ZANTransitionController : public ZANNavigationControllerDelegate {
 public:
  using ViewController = platform::ui::ViewController;
  using NavigationOperation = platform::ui::NavigationOperation;
  using AnimatedTransitioning = platform::ui::AnimatedTransitioning;
  // (navigation controller, from, to, operation, operation context) → an animator or nullptr.
  using AnimatedTransitioningProvider = std::function<std::shared_ptr<AnimatedTransitioning>(
      platform::ui::NavigationController&, const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
      NavigationOperation, const std::shared_ptr<void>&)>;
  using States = std::vector<std::shared_ptr<ZANTransitionControllerState>>;

  ZANTransitionController();
  ~ZANTransitionController() override;
  ZANTransitionController(const ZANTransitionController&) = delete;
  ZANTransitionController& operator=(const ZANTransitionController&) = delete;

  // Providers are asked in registration order, only for the main animator; never removed.
  void registerAnimatedTransitioningProvider(AnimatedTransitioningProvider provider);

  void willShowViewController(platform::ui::NavigationController& navigation, const std::shared_ptr<ViewController>& shown,
                              bool animated) override;
  void didShowViewController(platform::ui::NavigationController& navigation, const std::shared_ptr<ViewController>& shown,
                             bool animated) override;
  std::shared_ptr<platform::ui::InteractiveTransitioning> interactionControllerForAnimationController(
      platform::ui::NavigationController& navigation, const std::shared_ptr<AnimatedTransitioning>& animator) override;
  // Records the chosen animator on both screens' states.
  std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(
      platform::ui::NavigationController& navigation, NavigationOperation operation,
      const std::shared_ptr<void>& operationContext, const std::shared_ptr<ViewController>& from,
      const std::shared_ptr<ViewController>& to) override;
  std::shared_ptr<AnimatedTransitioning> headerAnimationControllerForOperation(
      platform::ui::NavigationController& navigation, NavigationOperation operation,
      const std::shared_ptr<void>& operationContext, const std::shared_ptr<ViewController>& from,
      const std::shared_ptr<ViewController>& to) override;
  using ZANNavigationControllerDelegate::animationControllerForOperation;

  // The cached state of `viewController`, made and cached when there is none.
  std::shared_ptr<ZANTransitionControllerState> stateFromViewController(const std::shared_ptr<ViewController>& viewController);
  void removeAllNonCurrentStates();
  // The animator's transition components; 2 (the screens' views) for an animator that is no kit
  // transition, and for none.
  static ZANTransitionComponents componentOptionsForTransition(const std::shared_ptr<AnimatedTransitioning>& animator);
  static ZANTransitionComponents componentOptionsForTransition(
      const std::shared_ptr<platform::ui::InteractiveTransitioning>& transition);

  const std::shared_ptr<ZANTransitionControllerState>& currentState() const { return currentState_; }
  const States& cachedStates() const { return cachedStates_; }

 private:
  std::shared_ptr<ZANTransitionControllerState> currentState_;
  States cachedStates_;
  std::vector<AnimatedTransitioningProvider> registeredAnimatedTransitioningProviders_;
};
