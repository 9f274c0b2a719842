// The child controller of a screen that brings its own flexible header (a
// ZANFlexibleHeaderViewController among its child view controllers, at any depth): it finds that
// header, keeps its view in place, passes the status bar questions to the header's controller and
// otherwise does nothing; the header is never hidden. And the navigation header operations of a
// flexible header view, which it answers with nothing, bar the shadow.
//
// Main thread only. Holds the screen strongly and its header controller and view weakly (the screen
// owns them).
#pragma once

#include <memory>

#include "uikit/Header/ZANFlexibleHeaderViewController.h"
#include "uikit/Navigation/ZANNavigationChildController.h"
#include "uikit/Navigation/ZANNavigationHeader.h"

// The navigation header operations on a flexible header view: all do nothing, the state is always 0,
// and the shadow shows through the view's visible shadow opacity (0.4 on, 0 off).
class ZANFlexibleHeaderNavigationHeader : public ZANNavigationHeader {
 public:
  explicit ZANFlexibleHeaderNavigationHeader(std::weak_ptr<PVXFlexibleHeaderView> headerView)
      : headerView_(std::move(headerView)) {}

  void updateViewWithNavigationItem(const std::shared_ptr<platform::ui::NavigationItem>&) override {}
  void updateBarButtonItem(const std::shared_ptr<platform::ui::BarButtonItem>&,
                           const std::shared_ptr<platform::ui::NavigationItem>&, const std::string&) override {}
  void updateNavigationStyle(const std::shared_ptr<ZANNavigationStyle>&) override {}
  void setBannerView(std::shared_ptr<platform::ui::View>) override {}
  void setCustomBackgroundView(std::shared_ptr<platform::ui::View>) override {}
  ZANNavigationHeaderViewState headerViewState() const override { return 0; }
  void setHeaderViewState(ZANNavigationHeaderViewState) override {}
  void setShadowEnabled(bool enabled) override;

 private:
  std::weak_ptr<PVXFlexibleHeaderView> headerView_;
};

class ZANThinNavigationChildController : public ZANNavigationChildController {
 public:
  using ViewController = platform::ui::ViewController;

  // Loads the screen's view and finds its flexible header; nullptr when it has none.
  static std::shared_ptr<ZANThinNavigationChildController> make(const std::shared_ptr<ViewController>& viewController);
  static bool viewControllerCanBeThinlyWrapped(const std::shared_ptr<ViewController>& viewController);
  // The view controller itself when it is one, else the first found among its children, depth first.
  static std::shared_ptr<ZANFlexibleHeaderViewController> flexibleHeaderViewControllerForViewController(
      const std::shared_ptr<ViewController>& viewController);

  void updateNavigationStyle() override {}
  void updatePrimaryScrollView() override {}
  void updateSecondaryScrollViews() override {}
  void willShowViewControllerAnimated(bool) override {}
  void didShowViewControllerAnimated(bool) override {}
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  platform::ui::StatusBarAnimation preferredStatusBarUpdateAnimation() const override;
  bool prefersStatusBarHidden() const override;
  void setHeaderViewHidden(bool, bool) override {}
  void setHeaderViewHidden(bool) override {}
  bool isHeaderViewHidden() const override { return false; }
  void setShouldAdjustHeaderForScrollViewChanges(bool) override {}
  // Puts the header view back into its place when a transition has moved it.
  void reparentHeaderIfNeeded() override;
  const std::shared_ptr<ViewController>& viewController() const override { return viewController_; }
  std::shared_ptr<platform::ui::View> headerView() const override { return headerView_.lock(); }
  const std::shared_ptr<ZANFlexibleHeaderNavigationHeader>& navigationHeader() const { return navigationHeader_; }

 private:
  std::weak_ptr<ZANFlexibleHeaderViewController> headerViewController_;
  std::weak_ptr<platform::ui::View> headerSuperView_;
  std::shared_ptr<ViewController> viewController_;
  std::weak_ptr<PVXFlexibleHeaderView> headerView_;
  std::shared_ptr<ZANFlexibleHeaderNavigationHeader> navigationHeader_;
};

// The navigation header operations of a child controller's header: the kit's header view, or a
// flexible header's; nullptr for a header that answers none.
std::shared_ptr<ZANNavigationHeader> ZANNavigationHeaderForChildController(const ZANNavigationChildController& child);
