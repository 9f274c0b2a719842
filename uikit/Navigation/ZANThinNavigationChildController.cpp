/*
 * Wraps a screen that carries its own flexible header so it can act as a navigation child. make
 * loads the screen and finds the header controller, depth first. It keeps that header view and the
 * view the header should sit in, falling back to the header controller's parent's view when the
 * header has no superview yet. Status bar answers come from the header controller while it lives,
 * and reparentHeaderIfNeeded puts the header back into the remembered view.
 * ZANNavigationHeaderForChildController gives these children's stored adapter, and for other
 * children casts their header view.
 */
#include "uikit/Navigation/ZANThinNavigationChildController.h"

void ZANFlexibleHeaderNavigationHeader::setShadowEnabled(bool enabled) {
  // Once the header view is gone, turning the shadow on or off does nothing.
  if (auto header = headerView_.lock()) header->setVisibleShadowOpacity(enabled ? 0.4f : 0.0f);
}

std::shared_ptr<ZANFlexibleHeaderViewController> ZANThinNavigationChildController::flexibleHeaderViewControllerForViewController(
    const std::shared_ptr<ViewController>& viewController) {
  if (!viewController) return nullptr;
  // The search is pre-order and stops at the first match, so a header controller in an earlier
  // child subtree wins over one in a later sibling.
  if (auto header = std::dynamic_pointer_cast<ZANFlexibleHeaderViewController>(viewController)) return header;
  for (const auto& child : viewController->childViewControllers())
    if (auto header = flexibleHeaderViewControllerForViewController(child)) return header;
  return nullptr;
}

bool ZANThinNavigationChildController::viewControllerCanBeThinlyWrapped(const std::shared_ptr<ViewController>& viewController) {
  return flexibleHeaderViewControllerForViewController(viewController) != nullptr;
}

std::shared_ptr<ZANThinNavigationChildController> ZANThinNavigationChildController::make(
    const std::shared_ptr<ViewController>& viewController) {
  if (!viewController) return nullptr;
  // Loading happens before both the search and the read of the header view's superview below.
  viewController->loadViewIfNeeded();
  auto headerController = flexibleHeaderViewControllerForViewController(viewController);
  if (!headerController) return nullptr;
  auto child = std::make_shared<ZANThinNavigationChildController>();
  child->viewController_ = viewController;
  child->headerViewController_ = headerController;
  const auto& header = headerController->headerView();
  child->headerView_ = header;
  child->navigationHeader_ = std::make_shared<ZANFlexibleHeaderNavigationHeader>(header);
  // When the header has neither a superview nor a parent controller, headerSuperView_ stays empty
  // and reparentHeaderIfNeeded never acts.
  if (auto superview = header->superview())
    child->headerSuperView_ = superview;
  else if (auto parent = headerController->parentViewController())
    child->headerSuperView_ = parent->view();
  return child;
}

platform::ui::StatusBarStyle ZANThinNavigationChildController::preferredStatusBarStyle() const {
  auto header = headerViewController_.lock();
  // After the header controller is released, the answers fall back to Default style, Fade
  // animation and not hidden.
  return header ? header->preferredStatusBarStyle() : platform::ui::StatusBarStyle::Default;
}

platform::ui::StatusBarAnimation ZANThinNavigationChildController::preferredStatusBarUpdateAnimation() const {
  auto header = headerViewController_.lock();
  return header ? header->preferredStatusBarUpdateAnimation() : platform::ui::StatusBarAnimation::Fade;
}

bool ZANThinNavigationChildController::prefersStatusBarHidden() const {
  auto header = headerViewController_.lock();
  return header && header->prefersStatusBarHidden();
}

void ZANThinNavigationChildController::reparentHeaderIfNeeded() {
  auto header = headerView_.lock();
  auto place = headerSuperView_.lock();
  // The header is added only when it sits somewhere other than its remembered place, so a header
  // already in place is not re-added.
  if (header && place && header->superview() != place) place->addSubview(header);
}

std::shared_ptr<ZANNavigationHeader> ZANNavigationHeaderForChildController(const ZANNavigationChildController& child) {
  // Any other child gives nullptr when its header view is not a ZANNavigationHeader.
  if (auto* thin = dynamic_cast<const ZANThinNavigationChildController*>(&child)) return thin->navigationHeader();
  return std::dynamic_pointer_cast<ZANNavigationHeader>(child.headerView());
}
