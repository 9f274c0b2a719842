/*
 * Sets up a flexible header as a child controller of its parent and lets its back button leave the
 * parent's screen. `addToParent` creates the header controller once and adds it as a child;
 * `addFlexibleHeaderViewToParentViewControllerView` then places its view across the parent's full
 * width. `viewWillAppear` puts a back item on the parent's header navigation bar, and that item
 * calls `didTapBackButton`, which pops or dismisses. The controller must already have a parent
 * before the view-placing call and `viewWillAppear` do anything.
 */
#include "uikit/Header/ZANFlexibleHeaderViewController.h"

#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Header/ZANHeaderBackItems.h"

// Returns at once if the parent already has a header, so repeated calls create only one. The child
// link is added only when the parent is a ViewController.
void ZANFlexibleHeaderViewController::addToParent(ZANFlexibleHeaderParentViewController& parent) {
  if (parent.headerViewController()) return;
  auto controller = std::make_shared<ZANFlexibleHeaderViewController>();
  parent.setHeaderViewController(controller);
  if (auto* viewController = dynamic_cast<platform::ui::ViewController*>(&parent))
    viewController->addChildViewController(controller);
}

void ZANFlexibleHeaderViewController::addFlexibleHeaderViewToParentViewControllerView() {
  auto parent = parentViewController();
  // Without a parent there is no view to join, so nothing is done.
  if (!parent) return;
  const auto& parentView = parent->view();
  const auto& header = view();
  // If the header is already in the parent's view, it returns before reframing and before
  // didMoveToParentViewController.
  if (header->superview() == parentView) return;
  platform::ui::Rect frame = header->frame();
  // Keeps the header's y and height but sets x to 0 and the width to the parent's, so the header
  // spans the parent.
  frame.origin.x = 0;
  frame.size.width = parentView->bounds().size.width;
  header->setFrame(frame);
  parentView->addSubview(header);
  didMoveToParentViewController(parent);
}

void ZANFlexibleHeaderViewController::viewWillAppear(bool animated) {
  PVXFlexibleHeaderViewController::viewWillAppear(animated);
  auto parent = parentViewController();
  auto* navigationParent = dynamic_cast<ZANHeaderNavigationParentViewController*>(parent.get());
  if (!navigationParent || !navigationParent->headerNavigationView()) return;
  // The back item's closure holds only a weak pointer, so the item does not keep this controller
  // alive; a tap after the controller is gone does nothing.
  std::weak_ptr<ZANFlexibleHeaderViewController> weak =
      std::static_pointer_cast<ZANFlexibleHeaderViewController>(sharedFromThis());
  auto item = ZANHeaderBackBarButtonItemToDisplayForViewController(parent, weak, [weak](const auto&) {
    if (auto self = weak.lock()) self->didTapBackButton();
  });
  // A null item leaves the bar's current back item unchanged.
  if (item) navigationParent->headerNavigationView()->navigationBar()->setBackBarButtonItem(item);
}

void ZANFlexibleHeaderViewController::didTapBackButton() {
  auto parent = parentViewController();
  if (!parent) return;
  auto navigation = parent->navigationController();
  // Pops within the parent's navigation stack when it holds more than one controller. Otherwise it
  // pops the outer navigation controller that holds that stack, and with neither it dismisses the
  // parent.
  if (navigation && navigation->viewControllers().size() > 1) {
    navigation->popViewController(true);
  } else if (auto outer = navigation ? navigation->navigationController() : nullptr) {
    outer->popViewController(true);
  } else {
    parent->dismissViewController(true);
  }
}

// Binds the view's navigation bar to `item` through observeNavigationItem.
void ZANHeaderNavigationViewConfigure(ZANHeaderNavigationView& view, const std::shared_ptr<platform::ui::NavigationItem>& item) {
  view.navigationBar()->observeNavigationItem(item);
}
