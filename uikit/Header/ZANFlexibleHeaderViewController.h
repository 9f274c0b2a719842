// The flexible header view controller the kit installs into a view controller, with the back
// button its parent's navigation bar shows; and the two roles a parent takes to hold a flexible
// header and a header navigation view.
//
// Main thread only.
#pragma once

#include <memory>

#include "components/FlexibleHeader/PVXFlexibleHeaderViewController.h"
#include "uikit/Header/ZANHeaderNavigationView.h"

class ZANFlexibleHeaderViewController;

class ZANFlexibleHeaderParentViewController {
 public:
  virtual ~ZANFlexibleHeaderParentViewController() = default;
  virtual std::shared_ptr<ZANFlexibleHeaderViewController> headerViewController() const = 0;
  virtual void setHeaderViewController(std::shared_ptr<ZANFlexibleHeaderViewController> controller) = 0;
};

class ZANHeaderNavigationParentViewController {
 public:
  virtual ~ZANHeaderNavigationParentViewController() = default;
  virtual std::shared_ptr<ZANHeaderNavigationView> headerNavigationView() const = 0;
  virtual void setHeaderNavigationView(std::shared_ptr<ZANHeaderNavigationView> view) = 0;
};

class ZANFlexibleHeaderViewController : public PVXFlexibleHeaderViewController {
 public:
  // Gives the parent a new header view controller when it has none (a view controller parent also
  // as its child).
  static void addToParent(ZANFlexibleHeaderParentViewController& parent);
  // Puts the header view into the parent's view across its width, when it is not there yet.
  void addFlexibleHeaderViewToParentViewControllerView();
  // Shows the back item above a parent that has a header navigation view.
  void viewWillAppear(bool animated) override;
  // Pops the parent's navigation controller, else the one around it, else dismisses the parent.
  void didTapBackButton();
};

// Installs a flexible header view controller and a header navigation view whose bar mirrors the
// parent's navigation item, each when the parent has none.
template <class Parent>
void ZANHeaderNavigationViewAddToParent(Parent& parent);
void ZANHeaderNavigationViewConfigure(ZANHeaderNavigationView& view, const std::shared_ptr<platform::ui::NavigationItem>& item);

template <class Parent>
void ZANHeaderNavigationViewAddToParent(Parent& parent) {
  ZANFlexibleHeaderViewController::addToParent(parent);
  if (parent.headerNavigationView()) return;
  auto view = ZANHeaderNavigationView::navigationViewWithFlexibleHeaderView(*parent.headerViewController()->headerView());
  parent.setHeaderNavigationView(view);
  ZANHeaderNavigationViewConfigure(*view, parent.navigationItem());
}
