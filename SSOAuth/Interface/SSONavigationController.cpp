// The sign-in screens' navigation controller.
#include "SSOAuth/Interface/SSONavigationController.h"

#include "uikit/Navigation/ZANNavigationStyle.h"

// A null style falls back to ZANNavigationStyle::defaultStyle(); either way it goes through copy()
// before it is set. A null root leaves the stack empty.
std::shared_ptr<SSONavigationController> SSONavigationController::make(const std::shared_ptr<ViewController>& root,
                                                                       const std::shared_ptr<ZANNavigationStyle>& style) {
  auto controller = std::make_shared<SSONavigationController>();
  controller->setNavigationStyle((style ? style : ZANNavigationStyle::defaultStyle())->copy());
  // The screens' headers stand in for the platform's bar.
  controller->NavigationController::setNavigationBarHidden(true, false);
  // The root is pushed after the style and bar are set, and without animation.
  if (root) controller->pushViewController(root, false);
  return controller;
}

// Rotation follows the screen on top, so a pushed sign-in screen decides for the whole stack.
bool SSONavigationController::shouldAutorotate() const {
  if (const auto top = topViewController()) return top->shouldAutorotate();
  return ZANNavigationController::shouldAutorotate();
}

platform::ui::InterfaceOrientationMask SSONavigationController::supportedInterfaceOrientations() const {
  if (const auto top = topViewController()) return top->supportedInterfaceOrientations();
  return ZANNavigationController::supportedInterfaceOrientations();
}
