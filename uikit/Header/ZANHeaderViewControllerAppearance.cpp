// The header view controller's view, layout, status bar, accessibility, scroll events and back
// button.
#include <memory>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Header/ZANHeaderBackItems.h"
#include "uikit/Header/ZANHeaderViewController.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::ScrollView;

// Starts from the root view's bounds. When the header is not in front, the content is moved down
// by the header's bottom edge (origin.y + height) and shortened by the same amount. For example,
// bounds of 320×480 with a header at y 0 and 76 high give a content frame of {0, 76, 320, 404}.
// When the header is in front, the content covers the whole bounds. Only viewDidLoad and
// viewDidLayoutSubviews call it, and both run with the view loaded.
Rect ZANHeaderViewController::contentFrame() const {
  Rect frame = viewIfLoaded()->bounds();
  if (!headerViewInFrontOfContent_) {
    const double top = headerView()->frame().origin.y + headerView()->frame().size.height;
    frame.origin.y += top;
    frame.size.height -= top;
  }
  return frame;
}

void ZANHeaderViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto& root = view();
  root->setBackgroundColor(Color::white(1));
  // The header's frame must be set before the content frame is computed, because contentFrame
  // reads the header's bottom edge. The header starts at full width and at its maximum height.
  // With a maximum of 152, a header that is not in front pushes the content down to y 152.
  headerView()->setFrame({0, 0, root->bounds().size.width, headerView()->maximumHeight()});
  if (contentViewController_) {
    const auto& content = contentViewController_->view();
    content->setFrame(contentFrame());
    // The flexible width and height make the content follow the root view's size. When the header
    // is not in front, viewDidLayoutSubviews also resets the frame each time.
    content->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
    root->addSubview(content);
    // Completes the content's move into this controller, which becomes its parent.
    contentViewController_->didMoveToParentViewController(sharedFromThis());
  }
  // The content is added first, then the flexible header, then the floating action button.
  headerViewController_->addFlexibleHeaderViewToParentViewControllerView();
  if (floatingActionButton_) {
    floatingActionButton_->sizeToFit();
    root->addSubview(floatingActionButton_);
  }
  // This runs last so that the content view, which is now loaded, is included in the elements.
  updateAccessibility();
}

void ZANHeaderViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // Only the case with the header behind the content needs a new frame, because the content's top
  // follows the header's height as it changes. A header in front leaves the content filling the
  // bounds through autoresizing.
  if (!headerViewInFrontOfContent_ && contentViewController_) contentViewController_->view()->setFrame(contentFrame());
  layoutFloatingActionButton();
}

// Puts the button's centre on the header's bottom edge, inset from its right edge by half the
// button's width plus the margin. For example, a 320×76 header at the origin with a 56-wide button
// and a margin of 0 gives a centre of (320 - 28 - 0, 76) = (276, 76).
void ZANHeaderViewController::layoutFloatingActionButton() {
  if (!floatingActionButton_) return;
  const Rect header = headerView()->frame();
  floatingActionButton_->setCenter({header.origin.x + header.size.width - floatingActionButton_->frame().size.width * 0.5 -
                                        floatingActionButtonMargin_,
                                    header.origin.y + header.size.height});
}

void ZANHeaderViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The tap handler holds the wrapper weakly. The item ends up in the wrapper's own navigation
  // bar, so a strong capture would keep the wrapper alive.
  std::weak_ptr<ZANHeaderViewController> weak = std::static_pointer_cast<ZANHeaderViewController>(sharedFromThis());
  auto item = ZANHeaderBackBarButtonItemToDisplayForViewController(sharedFromThis(), weak, [weak](const auto&) {
    if (auto self = weak.lock()) self->didTapBackButton();
  });
  // A null item leaves the bar's current back item as it is.
  if (item) navigationBar()->setBackBarButtonItem(item);
}

void ZANHeaderViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Clipping is off while the view is shown and is turned back on in viewWillDisappear.
  view()->setClipsToBounds(false);
  // The bar is captured weakly, so if it is gone when the delayed block runs, nothing is
  // announced. Otherwise the block announces the bar's title, or an empty string when there is no
  // title.
  std::weak_ptr<ZANNavigationBar> bar = navigationBar();
  platform::DispatchQueue::main()->asyncAfter(0.001, [bar] {
    auto shown = bar.lock();
    if (!shown) return;
    platform::ui::AccessibilityBus::shared().post(platform::ui::AccessibilityNotification::Announcement,
                                                  shown->title().value_or(""));
  });
}

void ZANHeaderViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  view()->setClipsToBounds(true);
}

platform::ui::StatusBarStyle ZANHeaderViewController::preferredStatusBarStyle() const {
  // A style of 0 or more, set through the configuration, wins and is cast to the enum. The default
  // of -1 falls back to the header's own choice. For example, 1 gives LightContent.
  if (statusBarStyle_ >= 0) return static_cast<platform::ui::StatusBarStyle>(statusBarStyle_);
  return headerViewController_->preferredStatusBarStyle();
}

bool ZANHeaderViewController::prefersStatusBarHidden() const {
  // The status bar is hidden if either the content or the header asks for it.
  return (contentViewController_ && contentViewController_->prefersStatusBarHidden()) ||
         headerViewController_->prefersStatusBarHidden();
}

bool ZANHeaderViewController::shouldAutorotate() const {
  // Rotation questions go to the content. Without a content, the base class answers.
  return contentViewController_ ? contentViewController_->shouldAutorotate() : ViewController::shouldAutorotate();
}

platform::ui::InterfaceOrientationMask ZANHeaderViewController::supportedInterfaceOrientations() const {
  return contentViewController_ ? contentViewController_->supportedInterfaceOrientations()
                                : ViewController::supportedInterfaceOrientations();
}

platform::ui::InterfaceOrientation ZANHeaderViewController::preferredInterfaceOrientationForPresentation() const {
  return contentViewController_ ? contentViewController_->preferredInterfaceOrientationForPresentation()
                                : ViewController::preferredInterfaceOrientationForPresentation();
}

std::vector<std::shared_ptr<platform::ui::Accessible>> ZANHeaderViewController::headerAccessibilityElements() const {
  // The order is header, then floating action button, then content. The content's view is added
  // only once it is loaded, so building this list never forces the content to load.
  std::vector<std::shared_ptr<platform::ui::Accessible>> elements{headerView()};
  if (floatingActionButton_) elements.push_back(floatingActionButton_);
  if (contentViewController_ && contentViewController_->isViewLoaded()) elements.push_back(contentViewController_->view());
  return elements;
}

void ZANHeaderViewController::updateAccessibility() {
  // Before the view loads this does nothing; viewDidLoad calls it again once the view exists.
  if (isViewLoaded()) view()->setAccessibilityElements(headerAccessibilityElements());
}

void ZANHeaderViewController::didTapBackButton() {
  // A delegate takes the tap alone, and the navigation handling below is skipped.
  if (auto outside = delegate()) {
    outside->headerViewControllerDidTapBackButton(*this);
    return;
  }
  auto navigation = navigationController();
  // With at least two screens on the stack, the wrapper is popped. As a root, or outside any
  // navigation controller, the wrapper is dismissed instead.
  if (navigation && navigation->viewControllers().size() >= 2)
    navigation->popViewController(true);
  else
    dismissViewController(true);
}

void ZANHeaderViewController::scrollViewDidScroll(ScrollView& scrollView) {
  // Scroll events are passed to the header only for the scroll view it tracks; any other scroll
  // view using this delegate is ignored. The three methods below do the same.
  if (headerView()->isTrackingScrollView(scrollView)) headerView()->trackingScrollViewDidScroll();
}

void ZANHeaderViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
  if (headerView()->isTrackingScrollView(scrollView)) headerView()->trackingScrollViewDidEndDecelerating();
}

void ZANHeaderViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
  if (headerView()->isTrackingScrollView(scrollView)) headerView()->trackingScrollViewDidEndDraggingWillDecelerate(willDecelerate);
}

void ZANHeaderViewController::scrollViewWillEndDragging(ScrollView& scrollView, platform::ui::Point velocity,
                                                        platform::ui::Point& targetContentOffset) {
  if (headerView()->isTrackingScrollView(scrollView))
    headerView()->trackingScrollViewWillEndDraggingWithVelocity(velocity, targetContentOffset);
}

void ZANHeaderViewController::flexibleHeaderViewController(PVXFlexibleHeaderViewController&, PVXFlexibleHeaderView& header) {
  // After each change to the header's frame, the button is placed again on the header's new bottom
  // edge. Then the content is told, but only if it implements ZANFlexibleHeaderLayoutObserving;
  // for any other content the dynamic_cast gives null.
  layoutFloatingActionButton();
  if (auto* observing = dynamic_cast<ZANFlexibleHeaderLayoutObserving*>(contentViewController_.get()))
    observing->flexibleHeaderDidChangeLayout(header);
}
