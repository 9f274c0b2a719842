// What the header controller and child controller tests share: a navigation controller that hands
// header hiding and the status bar to one header controller (as the kit's navigation controller
// does through its current child controller), a header controller whose drag velocity the test
// sets, and a scroll view with long content.
#pragma once

#include <memory>

#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/window/interface.h"
#include "uikit/Navigation/ZANNavigationHeaderController.h"

namespace navigation_test {

class HeaderNavigationController : public platform::ui::NavigationController {
 public:
  std::function<void(bool hidden, bool animated)> onSetBarHidden;
  std::function<bool()> statusBarHidden;
  void setNavigationBarHidden(bool hidden, bool animated) override {
    if (onSetBarHidden) onSetBarHidden(hidden, animated);
  }
  bool prefersStatusBarHidden() const override { return statusBarHidden && statusBarHidden(); }
  // The controller itself answers for the status bar, as the kit's does.
  std::shared_ptr<platform::ui::ViewController> childViewControllerForStatusBarHidden() const override {
    return nullptr;
  }
  std::shared_ptr<platform::ui::ViewController> childViewControllerForStatusBarStyle() const override {
    return nullptr;
  }
};

class SteeredHeaderController : public ZANNavigationHeaderController {
 public:
  using ZANNavigationHeaderController::ZANNavigationHeaderController;
  double velocity = 0;

 protected:
  double verticalDragVelocity(platform::ui::ScrollView&) const override { return velocity; }
};

inline std::shared_ptr<ZANNavigationStyle> growingStyle(std::int64_t scrollBehavior, double minimum = 76,
                                                        double maximum = 152) {
  auto style = ZANNavigationStyle::defaultStyle();
  style->setHeaderMinimumHeight(minimum);
  style->setHeaderMaximumHeight(maximum);
  style->setHeaderScrollBehavior(scrollBehavior);
  return style;
}

inline std::shared_ptr<platform::ui::ScrollView> longScrollView(double topInset = 0) {
  auto scroll = std::make_shared<platform::ui::ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  scroll->setContentSize({375, 4000});
  scroll->setContentInset({topInset, 0, 0, 0});
  return scroll;
}

}  // namespace navigation_test
