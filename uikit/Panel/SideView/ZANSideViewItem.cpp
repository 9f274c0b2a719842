// The plain menu item and the choice of an item's layout source.
#include "uikit/Panel/SideView/ZANSideViewItem.h"

ZANSideViewItem::ZANSideViewItem(std::optional<std::string> title, std::optional<platform::ui::UiImage> icon,
                                 std::optional<platform::ui::UiImage> selectedIcon)
    : title_(std::move(title)),
      icon_(std::move(icon)),
      selectedIcon_(std::move(selectedIcon)),
      layoutSource_(ZANSideViewItemLayoutSource::sharedDefault()) {}

std::shared_ptr<ZANSideViewItemLayoutSourceProtocol> ZANSideViewItem::layoutSourceForItem(
    const ZANSideViewItemProtocol* item) {
  if (item) {
    // A ZANSideViewItem always answers here, so its default comes from its constructor.
    if (auto answered = item->layoutSource()) return *answered;
  }
  // Reached for a null item and for host items that keep the protocol's nullopt answer.
  return ZANSideViewItemLayoutSource::sharedDefault();
}
