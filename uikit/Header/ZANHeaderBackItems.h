// Wrapping view controllers in header view controllers, copying header styles between them, and
// the back items shown above a screen.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/navigation/bar_button_item.h"

class ZANHeaderViewController;

std::shared_ptr<ZANHeaderViewController> ZANHeaderWrappedViewController(
    const std::shared_ptr<platform::ui::ViewController>& viewController);
std::vector<std::shared_ptr<ZANHeaderViewController>> ZANHeaderWrappedViewControllers(
    const std::vector<std::shared_ptr<platform::ui::ViewController>>& viewControllers);
// Copies every style key from `from`'s configuration to `to`'s (made when needed); nothing when
// `from` has none.
void ZANHeaderConfigurationCopyStyleParameters(platform::ui::ViewController& from, platform::ui::ViewController& to);
// The back arrow item with the localised back label.
std::shared_ptr<platform::ui::BarButtonItem> ZANDefaultBackButtonWithTarget(std::weak_ptr<void> target,
                                                                           platform::ui::BarButtonItem::Action action);
// The previous screen's back item (a wrapper's content stands for the wrapper), or the default back
// arrow; nullptr for the first screen of an unnested stack. A view controller not in its navigation
// controller's stack is a programming error.
std::shared_ptr<platform::ui::BarButtonItem> ZANHeaderBackBarButtonItemToDisplayForViewController(
    const std::shared_ptr<platform::ui::ViewController>& viewController, std::weak_ptr<void> target,
    platform::ui::BarButtonItem::Action action);
