// The presenting sheet controller as an associated value.
#include "uikit/Dialogs/ActionSheetController/ZANPresenterReferencing.h"

#include "uikit/Dialogs/ActionSheetController/ZANActionSheetController.h"

namespace {
// The association's key: unique in the process.
const char kPresentingSheetControllerKey = 0;
}  // namespace

void zan_setPresentingSheetController(platform::ui::ViewController& controller,
                                      std::shared_ptr<ZANActionSheetController> sheetController) {
  controller.setAssociatedObject(&kPresentingSheetControllerKey, std::move(sheetController),
                                 platform::ui::AssociationPolicy::Retain);
}

std::shared_ptr<ZANActionSheetController> zan_presentingSheetController(const platform::ui::ViewController& controller) {
  return controller.associatedObject<ZANActionSheetController>(&kPresentingSheetControllerKey);
}
