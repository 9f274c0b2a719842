// The views the navigation header takes over from the items it shows, kept with the items: a bar
// button item's own view and a navigation item's title view. The header leaves an empty
// placeholder in the item's public property and keeps the real view here.
//
// Main thread only. The item holds the view strongly.
#pragma once

#include <memory>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/view/view.h"

std::shared_ptr<platform::ui::View> zan_customView(const platform::ui::BarButtonItem& item);
void zan_setCustomView(platform::ui::BarButtonItem& item, std::shared_ptr<platform::ui::View> view);

std::shared_ptr<platform::ui::View> zan_titleView(const platform::ui::NavigationItem& item);
void zan_setTitleView(platform::ui::NavigationItem& item, std::shared_ptr<platform::ui::View> view);
