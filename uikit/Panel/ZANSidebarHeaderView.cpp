// The sidebar's header.
#include "uikit/Panel/ZANSidebarHeaderView.h"

#include "uikit/Panel/ZANResourcesPanel.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Rect;

// Builds the sidebar's header and the divider strip it shares with the footer. make() constructs a
// header in a given look and then runs build(), which picks the colours and the title label's
// frame and font. In the attic look build() adds a zero-height background image view; in the
// normal look it adds a bottom divider instead. The setters act only on what build() made: setText
// feeds the label, setBorderlessHeader hides the divider if there is one, and
// setHeaderBackgroundImage resizes the image view if there is one.
std::shared_ptr<platform::ui::View> ZANSidebarDividerView(Rect frame) {
  // The pattern tiles across an image view that fills the divider; the panel's grey stands in
  // when the image is missing.
  auto divider = std::make_shared<platform::ui::ImageView>(ZANResourcesPanel::panelColorForDividerBackground());
  divider->setFrame(frame);
  divider->setContentMode(platform::ui::ContentMode::ScaleToFill);
  // A divider without a pattern image still shows as a strip of the sidebar's colour.
  if (!divider->image()) divider->setBackgroundColor(ZANResourcesPanel::panelColorForSidebarBackground());
  return divider;
}

std::shared_ptr<ZANSidebarHeaderView> ZANSidebarHeaderView::make(Rect frame, ZANSidebarAppearance appearance) {
  auto header = std::make_shared<ZANSidebarHeaderView>(frame, appearance);
  header->build();
  return header;
}

ZANSidebarHeaderView::ZANSidebarHeaderView(Rect frame, ZANSidebarAppearance appearance)
    : View(frame), appearance_(appearance) {}

void ZANSidebarHeaderView::build() {
  const bool attic = appearance_ == kZANSidebarAppearanceAttic;
  const Rect frame = this->frame();
  const Rect b = bounds();
  if (attic) {
    // Starts zero high; setHeaderBackgroundImage later gives it the image's height.
    backgroundImageView_ = std::make_shared<platform::ui::ImageView>(Rect{frame.minX(), frame.minY(), frame.width(), 0});
    addSubview(backgroundImageView_);
    setBackgroundColor(ZANResourcesPanel::atticPanelColorForSidebarBackground());
  } else {
    setBackgroundColor(ZANResourcesPanel::panelColorForSidebarBackground());
  }
  // In both looks the label is 29 points narrower than the header; the attic label starts 54
  // points down, below the top of the header.
  titleLabel_ = std::make_shared<platform::ui::Label>(attic ? Rect{16, 54, b.width() - 29, b.height()}
                                                            : Rect{29, 0, b.width() - 29, b.height()});
  titleLabel_->setBackgroundColor(platform::ui::Color::clear());
  titleLabel_->setFont(ZANTypography::solvaneMediumWithSize(attic ? 14 : 16));
  titleLabel_->setTextColor(platform::ui::Color::white(1));
  addSubview(titleLabel_);
  if (!attic) {
    dividerView_ = ZANSidebarDividerView({0, b.height() - 2, b.width(), 2});
    dividerView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleTopMargin);
    addSubview(dividerView_);
  }
}

void ZANSidebarHeaderView::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  titleLabel_->setText(text_);
}

void ZANSidebarHeaderView::setBorderlessHeader(bool borderless) {
  borderless_ = borderless;
  // The attic look has no divider, so there only the flag changes.
  if (dividerView_) dividerView_->setHidden(borderless);
}

void ZANSidebarHeaderView::setHeaderBackgroundImage(std::optional<platform::ui::UiImage> image) {
  if (!backgroundImageView_) return;
  const Rect frame = backgroundImageView_->frame();
  // The height follows the image: a 160-point-high image makes the view 160 high, and no image
  // makes it 0.
  backgroundImageView_->setFrame({frame.minX(), frame.minY(), frame.width(), image ? image->size().height : 0});
  backgroundImageView_->setImage(std::move(image));
}
