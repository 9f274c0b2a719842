// The back button item: the tinted back arrow and its accessibility label.
#include "uikit/Navigation/ZANBackButtonItem.h"

#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANResources.h"

namespace {
// The back arrow ("ic_arrow_back").
constexpr KRVIconType kBackArrowIconType = 1;
}  // namespace

std::shared_ptr<ZANBackButtonItem> ZANBackButtonItem::backButtonItemWithContentColor(
    const platform::ui::Color& contentColor, std::weak_ptr<void> target, Action action) {
  auto item = std::make_shared<ZANBackButtonItem>();
  item->setImage(KRVIcon::imageWithType(kBackArrowIconType, contentColor));
  item->setStyle(platform::ui::BarButtonItemStyle::Plain);
  item->setTarget(std::move(target));
  item->setAction(std::move(action));
  item->setAccessibilityLabel(ZANResources::sharedInstance()->accessibilityNavigateBackString());
  return item;
}
