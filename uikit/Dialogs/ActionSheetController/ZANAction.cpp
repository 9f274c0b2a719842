// The action sheet controller's actions.
#include "uikit/Dialogs/ActionSheetController/ZANAction.h"

// The short form passes an empty icon on to the full factory.
std::shared_ptr<ZANAction> ZANAction::actionWithTitle(std::string title, ZANActionStyle style, Handler handler) {
  return actionWithTitle(std::move(title), std::nullopt, style, std::move(handler));
}

std::shared_ptr<ZANAction> ZANAction::actionWithTitle(std::string title, Image iconImage, ZANActionStyle style,
                                                      Handler handler) {
  return std::make_shared<ZANAction>(std::move(title), std::move(iconImage), style, std::move(handler));
}

ZANAction::ZANAction(std::string title, Image iconImage, ZANActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), iconImage_(std::move(iconImage)), handler_(std::move(handler)) {}

// The copy is built through the short factory, so the icon is left out. The title, the style, a
// copy of the handler function and the automation identifier carry over.
std::shared_ptr<ZANAction> ZANAction::copy() const {
  auto copied = actionWithTitle(title_, style_, handler_);
  copied->setAutomationIdentifier(automationIdentifier_);
  return copied;
}
