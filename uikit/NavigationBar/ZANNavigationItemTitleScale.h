// The maximum title scale factor the kit adds to navigation items: how far a navigation bar's title
// may grow when its header is stretched. Stored with the item, announced to key-value observers as
// "zan_maximumTitleScaleFactor" and readable by that key through zan_valueForKey (so the KVO
// forwarder can forward it).
//
// Main thread only, as navigation items are.
#pragma once

#include "platform/ui/navigation/navigation_item.h"

inline constexpr const char* kZANMaximumTitleScaleFactorKey = "zan_maximumTitleScaleFactor";

// 1.0 while nothing is stored.
double zan_maximumTitleScaleFactor(const platform::ui::NavigationItem& item);
// Stores the larger of `factor` and 1.0.
void zan_setMaximumTitleScaleFactor(platform::ui::NavigationItem& item, double factor);
// Makes the key readable through zan_valueForKey; done on first use of the functions above and by
// every navigation bar.
void ZANRegisterMaximumTitleScaleFactorProperty();
