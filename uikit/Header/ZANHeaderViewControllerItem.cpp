/*
 * Keeps header state on any view controller as associated objects, keyed by the addresses of two
 * private constants. The configuration is made on first read and retained by the view controller.
 * The flexible header is held weakly. The wrapping controller is found as the parent view
 * controller, if its type matches.
 */
#include "uikit/Header/ZANHeaderViewControllerItem.h"

#include "uikit/Header/ZANHeaderViewController.h"

namespace {

// Only the addresses of these constants serve as keys. As two distinct objects they have distinct
// addresses, whatever their equal values.
const char kHeaderConfigKey = 0;
const char kFlexibleHeaderKey = 0;

}  // namespace

std::shared_ptr<ZANHeaderConfiguration> zan_headerConfig(platform::ui::ViewController& viewController) {
  // A later read returns the same configuration. Call zan_hasHeaderConfig to test for one without
  // creating it.
  auto config = viewController.associatedObject<ZANHeaderConfiguration>(&kHeaderConfigKey);
  if (!config) {
    config = std::make_shared<ZANHeaderConfiguration>();
    viewController.setAssociatedObject(&kHeaderConfigKey, config, platform::ui::AssociationPolicy::Retain);
  }
  return config;
}

bool zan_hasHeaderConfig(const platform::ui::ViewController& viewController) {
  return viewController.associatedObject<ZANHeaderConfiguration>(&kHeaderConfigKey) != nullptr;
}

std::shared_ptr<PVXFlexibleHeaderView> zan_flexibleHeader(const platform::ui::ViewController& viewController) {
  return viewController.associatedObject<PVXFlexibleHeaderView>(&kFlexibleHeaderKey);
}

void zan_setFlexibleHeader(platform::ui::ViewController& viewController, const std::shared_ptr<PVXFlexibleHeaderView>& header) {
  // The weak policy leaves the header owned elsewhere; the view controller does not keep it alive.
  viewController.setAssociatedObject(&kFlexibleHeaderKey, header, platform::ui::AssociationPolicy::Weak);
}

std::shared_ptr<ZANHeaderViewController> zan_headerViewController(const platform::ui::ViewController& viewController) {
  return std::dynamic_pointer_cast<ZANHeaderViewController>(viewController.parentViewController());
}
