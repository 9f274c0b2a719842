// The side view's section header.
#include "uikit/Panel/SideView/ZANSideViewItemSectionHeaderView.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

// The constructor adds no subviews. setUp, run here, creates the label and divider that every
// other method uses.
std::shared_ptr<ZANSideViewItemSectionHeaderView> ZANSideViewItemSectionHeaderView::make(platform::ui::Rect frame) {
  auto view = std::make_shared<ZANSideViewItemSectionHeaderView>(frame);
  view->setUp();
  return view;
}

ZANSideViewItemSectionHeaderView::ZANSideViewItemSectionHeaderView(platform::ui::Rect frame)
    : platform::ui::CollectionReusableView(frame) {}

void ZANSideViewItemSectionHeaderView::setUp() {
  // Clipping keeps a tall title or divider inside the header's bounds.
  setClipsToBounds(true);
  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setBackgroundColor(platform::ui::Color::clear());
  titleLabel_->setFont(ZANResourcesPanel::panelFontForSideViewSectionTitle());
  titleLabel_->setNumberOfLines(1);
  titleLabel_->setTextColor(ZANResourcesPanel::panelColorForSideViewSectionText());
  // The header trait has assistive technologies announce the title as a heading.
  titleLabel_->setAccessibilityTraits(platform::ui::kAccessibilityTraitHeader);
  addSubview(titleLabel_);
  dividerView_ = std::make_shared<platform::ui::View>();
  dividerView_->setBackgroundColor(ZANResourcesPanel::panelColorForSideViewItemSectionHeaderView());
  addSubview(dividerView_);
}

void ZANSideViewItemSectionHeaderView::setTitle(std::optional<std::string> title) {
  titleLabel_->setText(std::move(title));
  setNeedsLayout();
}

void ZANSideViewItemSectionHeaderView::prepareForReuse() {
  platform::ui::CollectionReusableView::prepareForReuse();
  // Clearing the text keeps a reused header from showing the previous section's title.
  titleLabel_->setText(std::nullopt);
}

void ZANSideViewItemSectionHeaderView::layoutSubviews() {
  platform::ui::CollectionReusableView::layoutSubviews();
  const platform::ui::Rect b = bounds();
  const double h = b.size.height;
  // The title width leaves 21 points: 16 on the leading side and 5 at the end. A 280-wide header
  // gives 259.
  const double titleWidth = b.size.width - 21;
  // The fitted height is rounded, capped at the header's height and then centred vertically.
  const double titleHeight = std::min(std::round(titleLabel_->sizeThatFits({titleWidth, h}).height), h);
  titleLabel_->setFrame({b.origin.x + 16, std::floor((h - titleHeight) / 2), titleWidth, titleHeight});
  const auto& text = titleLabel_->text();
  // An absent or empty title is hidden, so only the divider shows.
  titleLabel_->setHidden(!text || text->empty());
  // The divider spans the full width at the top edge, placed at 0 rather than at the bounds'
  // origin.
  dividerView_->setFrame({0, 0, b.size.width, 1});
  // Right-to-left mirroring runs only when the object is exactly this class. A subclass gets no
  // mirroring from this call.
  if (typeid(*this) == typeid(ZANSideViewItemSectionHeaderView)) zan_relayoutSubviewsForRTL(*this);
}
