/*
 * Builds and keeps a two-child screen. make() creates the header controller as a permanent child,
 * then passes the content controller to setContentViewController, which detaches any previous
 * content and attaches the new one. viewDidLoad adds the content view first, then the header view
 * sized to the container's bounds above it. A content swap after loading inserts the new view
 * directly below the header's, so the header stays on top.
 */
#include "components/FlexibleHeader/PVXFlexibleHeaderContainerViewController.h"

std::shared_ptr<PVXFlexibleHeaderContainerViewController> PVXFlexibleHeaderContainerViewController::make(
    std::shared_ptr<ViewController> contentViewController) {
  auto container = std::make_shared<PVXFlexibleHeaderContainerViewController>();
  container->headerViewController_ = std::make_shared<PVXFlexibleHeaderViewController>();
  container->addChildViewController(container->headerViewController_);
  container->setContentViewController(std::move(contentViewController));
  return container;
}

void PVXFlexibleHeaderContainerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto& root = view();
  if (contentViewController_) {
    root->addSubview(contentViewController_->view());
    contentViewController_->didMoveToParentViewController(sharedFromThis());
  }
  const auto& header = headerViewController_->view();
  header->setFrame(root->bounds());
  root->addSubview(header);
  headerViewController_->didMoveToParentViewController(sharedFromThis());
}

void PVXFlexibleHeaderContainerViewController::setContentViewController(
    std::shared_ptr<ViewController> contentViewController) {
  // Setting the same controller again does nothing, rather than detaching and re-attaching it.
  if (contentViewController == contentViewController_) return;
  if (auto old = contentViewController_) {
    old->willMoveToParentViewController(nullptr);
    if (old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
    old->removeFromParentViewController();
  }
  contentViewController_ = std::move(contentViewController);
  if (!contentViewController_) return;
  addChildViewController(contentViewController_);
  if (isViewLoaded()) {
    viewIfLoaded()->insertSubviewBelow(contentViewController_->view(), headerViewController_->view().get());
    contentViewController_->didMoveToParentViewController(sharedFromThis());
  }
}
