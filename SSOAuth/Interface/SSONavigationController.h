// The navigation controller the sign-in interface controller makes for its screens: rotation
// follows the screen on top.
//
// Main thread only.
#pragma once

#include <memory>

#include "uikit/Navigation/ZANNavigationController.h"

class SSONavigationController : public ZANNavigationController {
 public:
  static std::shared_ptr<SSONavigationController> make(const std::shared_ptr<ViewController>& root,
                                                       const std::shared_ptr<ZANNavigationStyle>& style);

  // The top screen's answers; without one, the base class's.
  bool shouldAutorotate() const override;
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
};
