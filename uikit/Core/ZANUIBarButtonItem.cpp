// Bar button items with layout insets.
#include "uikit/Core/ZANUIBarButtonItem.h"

std::shared_ptr<ZANUIBarButtonItem> ZANUIBarButtonItem::withImage(std::optional<platform::ui::UiImage> image,
                                                                  platform::ui::BarButtonItemStyle style,
                                                                  std::weak_ptr<void> target, Action action) {
  // Layout insets are left at zero for callers to set afterwards, and an absent image is passed on
  // unchanged.
  auto item = std::make_shared<ZANUIBarButtonItem>();
  item->setImage(std::move(image));
  item->setStyle(style);
  item->setTarget(std::move(target));
  item->setAction(std::move(action));
  return item;
}
