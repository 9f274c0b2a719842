// The bar button item a screen's navigation item gets as its back button: the kit's back arrow
// tinted with the header's content colour, labelled for assistive technologies with the core
// "navigate back" text. The header view recognises it by its class.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/geometry/color.h"
#include "platform/ui/navigation/bar_button_item.h"

class ZANBackButtonItem : public platform::ui::BarButtonItem {
 public:
  // A plain-style item with the back arrow in `contentColor`, the target (held weakly) and action.
  static std::shared_ptr<ZANBackButtonItem> backButtonItemWithContentColor(const platform::ui::Color& contentColor,
                                                                          std::weak_ptr<void> target,
                                                                          Action action);
};
