// What the transition controller keeps about one screen: the animator of the transition that
// involves it (until its next did-show), an interactive transition an application may set, and the
// pop gestures of the transition that brought it in. On the screen's did-show, with two or more
// screens on the stack, it installs those gestures' recognisers (on the screen when the screen
// installs them itself, else on the navigation controller's view) and tells them their controller.
//
// Main thread only. A torn-down state holds no screen and no installed recogniser.
#pragma once

#include <memory>

#include "uikit/Navigation/ZANNavigationControllerDelegate.h"
#include "uikit/Navigation/ZANTransitionGesture.h"
#include "uikit/Navigation/ZANTransitioning.h"

class ZANTransitionControllerState : public ZANNavigationControllerDelegate {
 public:
  using ViewController = platform::ui::ViewController;
  using AnimatedTransitioning = platform::ui::AnimatedTransitioning;
  using InteractiveTransitioning = platform::ui::InteractiveTransitioning;

  ZANTransitionControllerState() = delete;
  explicit ZANTransitionControllerState(std::shared_ptr<ViewController> viewController);
  ~ZANTransitionControllerState() override;

  // Removes the installed recognisers and lets the screen go.
  void tearDown();

  void willShowViewController(platform::ui::NavigationController&, const std::shared_ptr<ViewController>&, bool) override {}
  // Installs the pop gestures of the current transition (two or more screens), then forgets the
  // transitions.
  void didShowViewController(platform::ui::NavigationController& navigation, const std::shared_ptr<ViewController>& shown,
                             bool animated) override;
  // For a push, the first push gesture that has begun answers; otherwise the first pop gesture that
  // has begun. nullptr when none has.
  std::shared_ptr<InteractiveTransitioning> interactionControllerForAnimationController(
      platform::ui::NavigationController& navigation, const std::shared_ptr<AnimatedTransitioning>& animator) override;
  using ZANNavigationControllerDelegate::animationControllerForOperation;

  // The interactive transition when it is a kit transition, else the animator when it is one.
  std::shared_ptr<ZANTransitionProtocol> currentTransition() const;
  // The transition's push gestures, then those the screen adds.
  ZANTransitionGestures pushGesturesForTransition(ZANTransitionProtocol& transition) const;
  // The gestures from the transition, then those from the screen.
  ZANTransitionGestures allPopGestures() const;
  // `navigation` may be nullptr (a navigation controller that is not the kit's).
  void addPopRecognizersFromTransition(const std::shared_ptr<ZANTransitionProtocol>& transition,
                                       const std::shared_ptr<ZANNavigationController>& navigation);
  void removePopRecognizers();

  const std::shared_ptr<ViewController>& viewController() const { return viewController_; }
  const std::shared_ptr<AnimatedTransitioning>& animatedTransition() const { return animatedTransition_; }
  void setAnimatedTransition(std::shared_ptr<AnimatedTransitioning> transition) { animatedTransition_ = std::move(transition); }
  const std::shared_ptr<InteractiveTransitioning>& interactiveTransition() const { return interactiveTransition_; }
  void setInteractiveTransition(std::shared_ptr<InteractiveTransitioning> transition) {
    interactiveTransition_ = std::move(transition);
  }
  const ZANTransitionGestures& popGesturesFromTransitionObject() const { return popGesturesFromTransitionObject_; }
  const ZANTransitionGestures& popGesturesFromViewController() const { return popGesturesFromViewController_; }

 private:
  ZANTransitioning* screen() const { return dynamic_cast<ZANTransitioning*>(viewController_.get()); }

  std::shared_ptr<ViewController> viewController_;
  std::shared_ptr<AnimatedTransitioning> animatedTransition_;
  std::shared_ptr<InteractiveTransitioning> interactiveTransition_;
  ZANTransitionGestures popGesturesFromTransitionObject_;
  ZANTransitionGestures popGesturesFromViewController_;
};
