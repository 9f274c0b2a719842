/*
 * Wraps a close callback in a plain bar button item. The item shows the kit's close template image
 * and carries that icon's screen-reader label.
 */
#include "SSOAuth/Interface/SSOCloseBarButtonItem.h"

#include "uikit/Core/KRVIcon.h"

namespace {

constexpr KRVIconType kCloseIconType = 12;  // "ic_close"

}  // namespace

std::shared_ptr<platform::ui::BarButtonItem> SSOMakeCloseBarButtonItem(std::weak_ptr<void> target,
                                                                       std::function<void()> action) {
  auto item = platform::ui::BarButtonItem::withImage(
      KRVIcon::templateImageWithType(kCloseIconType), platform::ui::BarButtonItemStyle::Plain, std::move(target),
      [action = std::move(action)](const std::shared_ptr<platform::ui::BarButtonItem>&) {
        // An empty action makes the tap do nothing instead of throwing std::bad_function_call.
        if (action) action();
      });
  item->setAccessibilityLabel(KRVIcon::accessibilityLabelForType(kCloseIconType));
  return item;
}
