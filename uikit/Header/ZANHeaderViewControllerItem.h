// What the header view controller keeps with any view controller: its header configuration (made
// on first read and held by the view controller), the flexible header view it was given (held
// weakly), and its wrapping header view controller.
//
// Main thread only.
#pragma once

#include <memory>

#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"
#include "platform/ui/controller/view_controller.h"
#include "uikit/Header/ZANHeaderConfiguration.h"

class ZANHeaderViewController;

std::shared_ptr<ZANHeaderConfiguration> zan_headerConfig(platform::ui::ViewController& viewController);
// Whether a configuration has been made (reading it above makes one).
bool zan_hasHeaderConfig(const platform::ui::ViewController& viewController);
std::shared_ptr<PVXFlexibleHeaderView> zan_flexibleHeader(const platform::ui::ViewController& viewController);
void zan_setFlexibleHeader(platform::ui::ViewController& viewController, const std::shared_ptr<PVXFlexibleHeaderView>& header);
// The parent when it is a ZANHeaderViewController, else nullptr.
std::shared_ptr<ZANHeaderViewController> zan_headerViewController(const platform::ui::ViewController& viewController);
