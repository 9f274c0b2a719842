// The default row geometry of the side view's items.
#include "uikit/Panel/SideView/ZANSideViewItemLayoutSource.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/text/text_measure.h"
#include "uikit/Panel/SideView/ZANSideViewItem.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {

constexpr double kRowHeight = 48;
constexpr double kIconSide = 24;
constexpr double kMargin = 16;
// Where the title starts when the row has an icon.
constexpr double kTitleAfterIcon = 72;
constexpr double kTitleSubtitleGap = 4;

// The height of one line of `text` in `font`, as the string drawing measures it without the
// line-fragment option.
double measuredHeight(const std::string& text, const platform::ui::Font& font, platform::ui::Size size) {
  platform::ui::TextAttributes attributes;
  attributes.font = font;
  return platform::ui::boundingRect(platform::ui::AttributedString(text, attributes), size).size.height;
}

}  // namespace

const std::shared_ptr<ZANSideViewItemLayoutSource>& ZANSideViewItemLayoutSource::sharedDefault() {
  static const auto shared = std::make_shared<ZANSideViewItemLayoutSource>();
  return shared;
}

double ZANSideViewItemLayoutSource::heightForItem(const ZANSideViewItemProtocol&, double) const { return kRowHeight; }

ZANSideViewItemLayoutSpec ZANSideViewItemLayoutSource::layoutSpecForItem(const ZANSideViewItemProtocol& item,
                                                                         const platform::ui::Rect& bounds) const {
  const double h = bounds.size.height;
  const double w = bounds.size.width;
  ZANSideViewItemLayoutSpec spec;
  // The icon's x is the fixed margin and ignores bounds.origin.x, unlike the title. It is centred
  // vertically, so a 48-point row gives y = floor((48 - 24) / 2) = 12.
  spec.iconFrame = {kMargin, std::floor((h - kIconSide) / 2), kIconSide, kIconSide};

  // The title starts 72 points in when the item has an icon and 16 without one, offset by the
  // bounds' origin.
  const double tx = bounds.origin.x + (item.icon() ? kTitleAfterIcon : kMargin);
  // The title's width is what remains after the right margin. For example, a 280-wide row with an
  // icon gives 280 - (72 + 16) = 192.
  double tw = w - (tx + kMargin);
  if (auto accessory = item.accessoryView()) {
    const platform::ui::Size size = accessory->frame().size;
    // The accessory takes its own width plus one more margin from the title. A 40-wide accessory
    // leaves 192 - 56 = 136, and its x is 72 + 136 + 16 = 224, so it ends 16 points from the edge.
    tw -= size.width + kMargin;
    const double height = std::min(size.height, h);
    spec.accessoryFrame = {tx + tw + kMargin, std::floor((h - height) / 2), size.width, height};
  }

  // The title is measured at its own width, rounded up and capped at the row height. An item with
  // no title is measured as an empty string.
  const double th =
      std::min(std::ceil(measuredHeight(item.title().value_or(""), ZANResourcesPanel::panelFontForSideViewItemCellTitle(),
                                        {tw, h})),
               h);
  double ty;
  if (auto subtitle = item.subtitle()) {
    // The subtitle is measured against the full row width rather than the title width, and it is
    // not rounded.
    const double sh = measuredHeight(*subtitle, ZANResourcesPanel::panelFontForSideViewItemCellSubtitle(), {w, h});
    // This centres title, gap and subtitle as one block. With th 20 and sh 16 in a 48-point row,
    // ty = floor((48 - 40) / 2) = 4 and the subtitle's y is 28.
    ty = std::floor((h - (th + kTitleSubtitleGap + sh)) / 2);
    spec.subtitleFrame = {tx, th + ty + kTitleSubtitleGap, tw, sh};
  } else {
    // Without a subtitle, the title is centred alone and subtitleFrame keeps its default value.
    ty = std::floor((h - th) / 2);
  }
  spec.titleFrame = {tx, ty, tw, th};
  return spec;
}
