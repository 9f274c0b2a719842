// What the transitions and the header view ask of the navigation controller that holds their screens:
// its default style, each screen's header view, and re-parenting a screen's header into place after
// a transition moved it. The navigation controller implements it; the transitions find it through a
// view controller's navigation controller.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

class ZANNavigationControllerUpcalls {
 public:
  virtual ~ZANNavigationControllerUpcalls() = default;

  // The style for screens that bring none.
  virtual std::shared_ptr<ZANNavigationStyle> navigationStyle() const = 0;
  // The header view of the screen's child controller; nullptr when the screen has none. A plain view:
  // a screen that brings its own flexible header is held with that header, which is no
  // ZANNavigationHeaderView (find the header operations through ZANNavigationHeader).
  virtual std::shared_ptr<platform::ui::View> headerViewForViewController(
      const std::shared_ptr<platform::ui::ViewController>& viewController) = 0;
  // Puts the screen's header back under its own controller's view when a transition has moved it.
  virtual void reparentHeaderForViewControllerIfNeeded(
      const std::shared_ptr<platform::ui::ViewController>& viewController) = 0;

  // The navigation controller of `viewController` when it answers these calls, else nullptr.
  static std::shared_ptr<ZANNavigationControllerUpcalls> of(const std::shared_ptr<platform::ui::ViewController>& viewController);
};

// A screen that answers its own navigation style (the per-screen customisation protocol builds on
// it); screens that do not implement it, or answer nullptr, take the navigation controller's.
class ZANNavigationStyleAnswering {
 public:
  virtual ~ZANNavigationStyleAnswering() = default;
  virtual std::shared_ptr<ZANNavigationStyle> navigationStyle() const = 0;
};
