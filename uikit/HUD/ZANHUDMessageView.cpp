#include "uikit/HUD/ZANHUDMessageView.h"


ZANHUDMessageView::ZANHUDMessageView(std::shared_ptr<ZANHUDMessage> message, ZANHUDDismissHandler dismissHandler)
    : View(platform::ui::Rect{}), message_(std::move(message)), dismissalHandler_(std::move(dismissHandler)) {}

void ZANHUDMessageView::dismissWithAction(const std::shared_ptr<ZANHUDMessageAction>& action, bool userInitiated) {
  if (!dismissalHandler_) return;
  // Dropped before the call, so that a dismissal from inside the handler finds nothing to call.
  auto handler = std::move(dismissalHandler_);
  dismissalHandler_ = nullptr;
  handler(userInitiated, action);
}

std::shared_ptr<ZANHUDMessageViewButton> ZANHUDMessageViewButton::make(platform::ui::Rect frame) {
  auto button = std::make_shared<ZANHUDMessageViewButton>(frame);
  button->finishSetUp();
  return button;
}

ZANHUDMessageViewButton::ZANHUDMessageViewButton(platform::ui::Rect frame)
    : KRVButton(frame, nullptr, KRVButtonShapeRectangle) {
  // Flat: no background of its own, no rise.
  KRVButton::setBackgroundColor(std::nullopt);
  setShouldRaiseOnTouch(false);
  inkView()->setClipsRippleToBounds(false);
  inkView()->setFillsBackgroundOnSpread(false);
  setUppercaseTitle(true);
}
