// What the navigation controller holds for each screen on its stack: an object that owns or finds
// the screen's header, keeps the screen's scroll views inset below it, and answers the status bar
// questions for the screen.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"

class ZANNavigationChildController {
 public:
  virtual ~ZANNavigationChildController() = default;

  virtual void updateNavigationStyle() = 0;
  virtual void updatePrimaryScrollView() = 0;
  virtual void updateSecondaryScrollViews() = 0;
  virtual void willShowViewControllerAnimated(bool animated) = 0;
  virtual void didShowViewControllerAnimated(bool animated) = 0;
  virtual platform::ui::StatusBarStyle preferredStatusBarStyle() const = 0;
  virtual platform::ui::StatusBarAnimation preferredStatusBarUpdateAnimation() const = 0;
  virtual bool prefersStatusBarHidden() const = 0;
  virtual void setHeaderViewHidden(bool hidden, bool animated) = 0;
  virtual void setShouldAdjustHeaderForScrollViewChanges(bool adjust) = 0;
  // Puts the header beside the screen's view when a transition has moved it.
  virtual void reparentHeaderIfNeeded() = 0;
  virtual const std::shared_ptr<platform::ui::ViewController>& viewController() const = 0;
  // The screen's header: the kit's ZANNavigationHeaderView, or a header the screen brings.
  virtual std::shared_ptr<platform::ui::View> headerView() const = 0;
  virtual bool isHeaderViewHidden() const = 0;
  virtual void setHeaderViewHidden(bool hidden) = 0;
};
