/*
 * Builds the header's back and wrapper helpers. ZANHeaderWrappedViewControllers maps view
 * controllers to header wrappers in order, one for each. The style copy moves each style key's
 * value between two header configurations. The back-item lookup finds the screen below on the
 * navigation stack and returns that screen's own back item, or the default back arrow when it has
 * none.
 */
#include "uikit/Header/ZANHeaderBackItems.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Header/ZANHeaderViewController.h"
#include "uikit/Header/ZANHeaderViewControllerItem.h"

using platform::ui::BarButtonItem;
using platform::ui::ViewController;

std::shared_ptr<ZANHeaderViewController> ZANHeaderWrappedViewController(const std::shared_ptr<ViewController>& viewController) {
  return ZANHeaderViewController::make(viewController);
}

std::vector<std::shared_ptr<ZANHeaderViewController>> ZANHeaderWrappedViewControllers(
    const std::vector<std::shared_ptr<ViewController>>& viewControllers) {
  std::vector<std::shared_ptr<ZANHeaderViewController>> wrappers;
  // An empty input gives an empty vector; a null entry is passed to make() as it is.
  for (const auto& viewController : viewControllers) wrappers.push_back(ZANHeaderWrappedViewController(viewController));
  return wrappers;
}

void ZANHeaderConfigurationCopyStyleParameters(ViewController& from, ViewController& to) {
  // Checking first means a view controller without a configuration never gets one made just to
  // copy from.
  if (!zan_hasHeaderConfig(from)) return;
  auto source = zan_headerConfig(from);
  auto destination = zan_headerConfig(to);
  // Each key is copied whatever its value, so a key the source leaves unset is written to the
  // destination as the source reports it.
  for (const auto& key : ZANHeaderConfigurationStyleKeys()) destination->setValueForKey(source->valueForKey(key), key);
}

std::shared_ptr<BarButtonItem> ZANDefaultBackButtonWithTarget(std::weak_ptr<void> target, BarButtonItem::Action action) {
  // Icon type 1: the back arrow, a template image drawn in the bar's tint.
  constexpr KRVIconType kBackArrow = 1;
  auto item = KRVIcon::templateBarButtonItemWithType(kBackArrow, std::move(target), std::move(action));
  item->setAccessibilityLabel(ZANResources::sharedInstance()->accessibilityNavigateBackString());
  return item;
}

// The target and action are used only when the default arrow is made; a back item taken from the
// previous screen keeps its own.
std::shared_ptr<BarButtonItem> ZANHeaderBackBarButtonItemToDisplayForViewController(
    const std::shared_ptr<ViewController>& viewController, std::weak_ptr<void> target, BarButtonItem::Action action) {
  if (!viewController) return nullptr;
  auto navigation = viewController->navigationController();
  if (!navigation) return nullptr;
  const auto& stack = navigation->viewControllers();
  // The view controller, or its nearest ancestor, on the stack.
  std::shared_ptr<ViewController> onStack = viewController;
  auto found = stack.end();
  // Walks up the parents, stopping at the navigation controller itself. For example, content
  // inside a header wrapper is not on the stack, but its parent wrapper is, so the wrapper's
  // position is used.
  while (onStack && onStack != navigation) {
    found = std::find(stack.begin(), stack.end(), onStack);
    if (found != stack.end()) break;
    onStack = onStack->parentViewController();
  }
  if (found == stack.end()) {
    PLATFORM_ASSERT(false, "View controller not present in its own navigation controller.");
    return nullptr;
  }
  std::shared_ptr<ViewController> previous;
  if (found != stack.begin()) {
    previous = *(found - 1);
  } else if (auto outer = navigation->navigationController(); outer && !outer->viewControllers().empty()) {
    previous = outer->viewControllers().front();
  } else {
    return nullptr;
  }
  // A header wrapper has an empty navigation item of its own, so the back item is read from the
  // content it wraps.
  if (auto wrapper = std::dynamic_pointer_cast<ZANHeaderViewController>(previous); wrapper && wrapper->contentViewController())
    previous = wrapper->contentViewController();
  if (auto item = previous->navigationItem()->backBarButtonItem()) return item;
  return ZANDefaultBackButtonWithTarget(std::move(target), std::move(action));
}
