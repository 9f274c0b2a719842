// Lets a presented view controller hold the action sheet controller that presented it, so that the
// host need not: an associated value on the view controller, held strongly until it is cleared.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"

class ZANActionSheetController;

// nullptr clears the hold.
void zan_setPresentingSheetController(platform::ui::ViewController& controller,
                                      std::shared_ptr<ZANActionSheetController> sheetController);
std::shared_ptr<ZANActionSheetController> zan_presentingSheetController(const platform::ui::ViewController& controller);
