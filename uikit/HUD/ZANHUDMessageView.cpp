#include "uikit/HUD/ZANHUDMessageView.h"

#include "platform/base/utf.h"

using platform::ui::AttributedString;

ZANHUDMessageView::ZANHUDMessageView(std::shared_ptr<ZANHUDMessage> message, ZANHUDDismissHandler dismissHandler)
    : View(platform::ui::Rect{}), message_(std::move(message)), dismissalHandler_(std::move(dismissHandler)) {}

void ZANHUDMessageView::dismissWithAction(const std::shared_ptr<ZANHUDMessageAction>& action, bool userInitiated) {
  if (!dismissalHandler_) return;
  // Dropped before the call, so that a dismissal from inside the handler finds nothing to call.
  auto handler = std::move(dismissalHandler_);
  dismissalHandler_ = nullptr;
  handler(userInitiated, action);
}

ZANHUDMessageViewButton::ZANHUDMessageViewButton(platform::ui::Rect frame) : Button(frame) {}

void ZANHUDMessageViewButton::setAttributedTitle(std::optional<AttributedString> title,
                                                 platform::ui::ControlState state) {
  if (!title || !uppercaseTitle_) {
    Button::setAttributedTitle(std::move(title), state);
    return;
  }
  AttributedString upper(platform::uppercasedInCurrentLocale(title->string()));
  if (upper.length() == title->length()) {
    // Same length: every run keeps its place.
    for (const auto& run : title->runs()) upper.setAttributes(run.attributes, run.range);
  } else if (!title->runs().empty()) {
    // Upper-casing changed the length (as "ß" becomes "SS"): the runs cannot be mapped one to one,
    // so the whole title takes the first run's attributes rather than a range past its end.
    upper.setAttributes(title->runs().front().attributes, {0, upper.length()});
  }
  Button::setAttributedTitle(std::move(upper), state);
}
