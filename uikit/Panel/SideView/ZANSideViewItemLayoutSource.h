// Row geometry of the side view's menu items: a layout source answers a row's height and the frames
// of its title, subtitle, icon and accessory. ZANSideViewItemLayoutSource is the default one, shared
// by every item that brings none of its own: 48-point rows, a 24-point icon at the left, the title
// after it (and the subtitle under it, the two centred together), an accessory at the right end.
//
// Main thread only (text measurement). The shared default is made once, safely against concurrent
// first calls, and has no state.
#pragma once

#include <memory>

#include "platform/ui/geometry/rect.h"

class ZANSideViewItemProtocol;

// The frames an item cell gives its title label, subtitle label, icon view and accessory view.
struct ZANSideViewItemLayoutSpec {
  platform::ui::Rect titleFrame;
  platform::ui::Rect subtitleFrame;
  platform::ui::Rect iconFrame;
  platform::ui::Rect accessoryFrame;

  bool operator==(const ZANSideViewItemLayoutSpec&) const = default;
};

// What the side view asks of an item's layout source; both required.
class ZANSideViewItemLayoutSourceProtocol {
 public:
  virtual ~ZANSideViewItemLayoutSourceProtocol() = default;
  virtual double heightForItem(const ZANSideViewItemProtocol& item, double constrainedToWidth) const = 0;
  virtual ZANSideViewItemLayoutSpec layoutSpecForItem(const ZANSideViewItemProtocol& item,
                                                      const platform::ui::Rect& bounds) const = 0;
};

class ZANSideViewItemLayoutSource : public ZANSideViewItemLayoutSourceProtocol {
 public:
  // The one default of the process.
  static const std::shared_ptr<ZANSideViewItemLayoutSource>& sharedDefault();

  // 48 for every item and width.
  double heightForItem(const ZANSideViewItemProtocol& item, double constrainedToWidth) const override;
  // Vertical places use only the bounds' height; nothing clamps the title's width, so a wide
  // accessory in a narrow row gives a negative width.
  ZANSideViewItemLayoutSpec layoutSpecForItem(const ZANSideViewItemProtocol& item,
                                              const platform::ui::Rect& bounds) const override;
};
