/*
 * Stores a navigation item's maximum title scale factor as an associated double, raised to at
 * least 1.0, and publishes it as a key-value property. Every setter call first registers the
 * property, which happens only once. It then wraps the store in will/did change notifications so
 * observers read the new value.
 */
#include "uikit/NavigationBar/ZANNavigationItemTitleScale.h"

#include <algorithm>
#include <mutex>

#include "uikit/KVO/ZANKVOCategoryProperties.h"

namespace {

// Only the address of this byte is used, as the association key; its value is never read.
const char kMaximumTitleScaleFactorAssociation = 0;

}  // namespace

void ZANRegisterMaximumTitleScaleFactorProperty() {
  static std::once_flag once;
  // call_once turns every later registration, from each setter call and each bar, into a no-op.
  std::call_once(once, [] {
    ZANRegisterCategoryProperty<platform::ui::NavigationItem>(
        kZANMaximumTitleScaleFactorKey,
        [](const platform::ui::NavigationItem& item) { return platform::ui::PropertyValue(zan_maximumTitleScaleFactor(item)); });
  });
}

double zan_maximumTitleScaleFactor(const platform::ui::NavigationItem& item) {
  auto stored = item.associatedObject<double>(&kMaximumTitleScaleFactorAssociation);
  return stored ? *stored : 1.0;
}

void zan_setMaximumTitleScaleFactor(platform::ui::NavigationItem& item, double factor) {
  ZANRegisterMaximumTitleScaleFactorProperty();
  item.willChangeValueForKey(kZANMaximumTitleScaleFactorKey);
  item.setAssociatedObject(&kMaximumTitleScaleFactorAssociation, std::make_shared<double>(std::max(factor, 1.0)),
                           platform::ui::AssociationPolicy::Retain);
  item.didChangeValueForKey(kZANMaximumTitleScaleFactorKey);
}
