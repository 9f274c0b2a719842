// The taken-over views, as associated objects of the items.
#include "uikit/Navigation/ZANNavigationItemViews.h"

using platform::ui::AssociationPolicy;
using platform::ui::View;

namespace {
// Only the addresses of these keys matter: they are distinct objects, so the two associations stay
// apart even though both hold the same value.
const char kCustomViewKey = 0;
const char kTitleViewKey = 0;
}  // namespace

std::shared_ptr<View> zan_customView(const platform::ui::BarButtonItem& item) {
  return item.associatedObject<View>(&kCustomViewKey);
}

void zan_setCustomView(platform::ui::BarButtonItem& item, std::shared_ptr<View> view) {
  item.setAssociatedObject(&kCustomViewKey, std::move(view), AssociationPolicy::Retain);
}

std::shared_ptr<View> zan_titleView(const platform::ui::NavigationItem& item) {
  return item.associatedObject<View>(&kTitleViewKey);
}

void zan_setTitleView(platform::ui::NavigationItem& item, std::shared_ptr<View> view) {
  item.setAssociatedObject(&kTitleViewKey, std::move(view), AssociationPolicy::Retain);
}
