// Keyboard hand-over, deletion ranges and bullets for text views and text fields.
#include "platform/ui/text/internal/text_input.h"

#include "platform/base/notification_center.h"
#include "platform/base/utf.h"
#include "platform/ui/keyboard/on_screen_keyboard.h"
#include "platform/ui/view/view.h"

namespace platform::ui::detail {

bool becomeTextInput(bool showsKeyboard, const std::function<bool()>& become) {
  OnScreenKeyboard::HandOver handOver;
  if (!become()) return false;
  if (showsKeyboard) OnScreenKeyboard::shared().inputBegan();
  return true;
}

void endTextInput(bool showsKeyboard) {
  if (showsKeyboard) OnScreenKeyboard::shared().inputEnded();
}

TextRange backwardDeletionRange(const AttributedString& text, TextRange selection) {
  selection = text.clamped(selection);
  if (selection.length > 0 || selection.location == 0) return selection;
  // One UTF-16 unit back, or two when that unit ends a surrogate pair (clamping moves an index
  // inside a pair to its start).
  std::size_t start = text.clamped({selection.location - 1, 0}).location;
  return {start, selection.location - start};
}

void postTextNotification(const char* name, View& input) {
  auto& center = NotificationCenter::defaultCenter();
  if (center.hasObservers(name)) center.post(name, input.shared_from_this());
}

std::string bulletsFor(std::string_view text) {
  std::string bullets;
  for (std::size_t offset = 0; offset < text.size();) {
    decodeUtf8(text, offset);
    bullets += "\u2022";
  }
  return bullets;
}

}  // namespace platform::ui::detail
