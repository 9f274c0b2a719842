// Bar button items with layout insets.
#include "uikit/Core/ZANUIBarButtonItem.h"

ZANUIBarButtonItem::ZANUIBarButtonItem(std::optional<platform::ui::UiImage> image, ZANBarButtonItemStyle style,
                                       std::weak_ptr<void> target, Action action)
    : image_(std::move(image)), style_(style), target_(std::move(target)), action_(std::move(action)) {}

bool ZANUIBarButtonItem::sendAction() {
  auto target = target_.lock();
  if (!target || !action_) return false;
  action_(target, *this);
  return true;
}
