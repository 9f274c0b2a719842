// The navigation delegate's further questions, asked by the kit's navigation controller: the
// animator of a stack change, given the object the call that started it carried (the gesture of an
// interactive pop), and the animator of the headers beside it (nullptr counts as no answer); and the
// orientations the controller supports and prefers for a presentation, which the platform's
// navigation delegate does not carry (nullopt counts as no answer).
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/navigation/navigation_controller.h"

class ZANNavigationControllerDelegate : public platform::ui::NavigationControllerDelegate {
 public:
  virtual std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForOperation(
      platform::ui::NavigationController& navigation, platform::ui::NavigationOperation operation,
      const std::shared_ptr<void>& operationContext, const std::shared_ptr<platform::ui::ViewController>& from,
      const std::shared_ptr<platform::ui::ViewController>& to) {
    (void)navigation, (void)operation, (void)operationContext, (void)from, (void)to;
    return nullptr;
  }
  virtual std::shared_ptr<platform::ui::AnimatedTransitioning> headerAnimationControllerForOperation(
      platform::ui::NavigationController& navigation, platform::ui::NavigationOperation operation,
      const std::shared_ptr<void>& operationContext, const std::shared_ptr<platform::ui::ViewController>& from,
      const std::shared_ptr<platform::ui::ViewController>& to) {
    (void)navigation, (void)operation, (void)operationContext, (void)from, (void)to;
    return nullptr;
  }
  virtual std::optional<platform::ui::InterfaceOrientationMask> navigationControllerSupportedInterfaceOrientations(
      platform::ui::NavigationController& navigation) {
    (void)navigation;
    return std::nullopt;
  }
  virtual std::optional<platform::ui::InterfaceOrientation> navigationControllerPreferredInterfaceOrientationForPresentation(
      platform::ui::NavigationController& navigation) {
    (void)navigation;
    return std::nullopt;
  }
  using platform::ui::NavigationControllerDelegate::animationControllerForOperation;
};
