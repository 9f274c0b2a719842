// The profile list's action row.
#include "uikit/Panel/SideViewContent/ZANSideViewTextCell.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

// Builds the cell through the cell classes' shared makeCell template, so callers get it as a
// shared_ptr.
std::shared_ptr<ZANSideViewTextCell> ZANSideViewTextCell::make(platform::ui::Rect frame) {
  return makeCell<ZANSideViewTextCell>(frame);
}

// The base setUp runs first because this one adds its subviews to the base's contentView; the
// image view starts hidden, so a cell that never gets a picture lays its text out at x 24.
void ZANSideViewTextCell::setUp() {
  ZANSideViewCell::setUp();
  imageView_ = std::make_shared<platform::ui::ImageView>();
  imageView_->setHidden(true);
  contentView()->addSubview(imageView_);
  textLabel_ = std::make_shared<platform::ui::Label>();
  textLabel_->setBackgroundColor(platform::ui::Color::clear());
  textLabel_->setFont(ZANResourcesPanel::panelFontForSideViewProfileCellEmail());
  textLabel_->setNumberOfLines(1);
  textLabel_->setTextColor(ZANResourcesPanel::panelColorForSideViewCellText());
  contentView()->addSubview(textLabel_);
}

// The hidden flag follows has_value, so passing nullopt both clears and hides the picture; layout
// is marked dirty because the text's start depends on whether the picture shows.
void ZANSideViewTextCell::setImage(std::optional<platform::ui::UiImage> image) {
  imageView_->setHidden(!image.has_value());
  imageView_->setImage(std::move(image));
  setNeedsLayout();
}

void ZANSideViewTextCell::layoutSubviews() {
  ZANSideViewCell::layoutSubviews();
  const platform::ui::Size size = contentView()->bounds().size;
  const double h = size.height;
  double x = 24;
  if (!imageView_->isHidden()) {
    const platform::ui::Size imageSize = imageView_->image() ? imageView_->image()->size() : platform::ui::Size{};
    // Example in a 48-high row with a 24 by 24 picture: y = floor((48 - 24) / 2) = 12, x = 24.
    imageView_->setFrame({24, std::floor((h - imageSize.height) / 2), imageSize.width, imageSize.height});
    // Continuing the example: x = 24 + 24 + 24 = 72, and the label's width is 320 - 72 - 24 = 224
    // in a 320-wide cell.
    x = imageView_->frame().maxX() + 24;
  }
  const double width = size.width - x - 24;
  // The fitted height is rounded and capped at the row's height, so the label never grows past the
  // cell.
  const double labelHeight = std::min(h, std::round(textLabel_->sizeThatFits({width, h}).height));
  textLabel_->setFrame({x, std::floor((h - labelHeight) / 2), width, labelHeight});
  // Only an instance of exactly this class mirrors for right-to-left here, so a subclass that
  // calls this layout and then adds its own frames does the mirroring itself.
  if (typeid(*this) == typeid(ZANSideViewTextCell)) zan_relayoutSubviewsForRTL(*contentView());
}
