// The side view's item row.
#include "uikit/Panel/SideView/ZANSideViewItemCell.h"

#include <typeinfo>

#include "platform/ui/control/control.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {
// Views whose look follows a highlighted state; others have none to set.
void setViewHighlighted(platform::ui::View& view, bool on) {
  // Control is tried first, then Label, then ImageView; any other view is left as it is.
  if (auto* control = dynamic_cast<platform::ui::Control*>(&view)) {
    control->setHighlighted(on);
  } else if (auto* label = dynamic_cast<platform::ui::Label*>(&view)) {
    label->setHighlighted(on);
  } else if (auto* image = dynamic_cast<platform::ui::ImageView*>(&view)) {
    image->setHighlighted(on);
  }
}
}  // namespace

std::shared_ptr<ZANSideViewItemCell> ZANSideViewItemCell::make(platform::ui::Rect frame) {
  return makeCell<ZANSideViewItemCell>(frame);
}

void ZANSideViewItemCell::setUp() {
  ZANSideViewCell::setUp();
  // The subviews are made here, not in the constructor, so only cells built through make() have
  // them.
  iconView_ = std::make_shared<platform::ui::ImageView>();
  iconView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  contentView()->addSubview(iconView_);

  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setBackgroundColor(platform::ui::Color::clear());
  titleLabel_->setFont(ZANResourcesPanel::panelFontForSideViewItemCellTitle());
  titleLabel_->setNumberOfLines(1);
  titleLabel_->setTextColor(ZANResourcesPanel::panelColorForSideViewCellText());
  contentView()->addSubview(titleLabel_);

  // Each cell starts with its own selected backdrop in the panel's selected colour; an item's
  // selectedBackgroundView replaces it.
  currentSelectedBackgroundView_ = defaultSelectedBackgroundView();
}

std::shared_ptr<platform::ui::View> ZANSideViewItemCell::defaultSelectedBackgroundView() {
  auto view = std::make_shared<platform::ui::View>();
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  view->setBackgroundColor(ZANResourcesPanel::panelColorForSideViewCellSelectedBackground());
  return view;
}

void ZANSideViewItemCell::removeAccessoryView() {
  // The view belongs to the item and may already show in another row: take it only from here.
  if (accessoryView_ && accessoryView_->superview() == contentView()) accessoryView_->removeFromSuperview();
  // The cell forgets the view even when another row now holds it.
  accessoryView_.reset();
}

void ZANSideViewItemCell::showSubtitle(const std::optional<std::string>& subtitle) {
  // An empty string counts as no subtitle, so the label is removed rather than left blank.
  const bool empty = !subtitle || subtitle->empty();
  if (empty && subtitleLabel_) {
    subtitleLabel_->removeFromSuperview();
    subtitleLabel_.reset();
  } else if (!empty && !subtitleLabel_) {
    subtitleLabel_ = std::make_shared<platform::ui::Label>();
    subtitleLabel_->setBackgroundColor(platform::ui::Color::clear());
    subtitleLabel_->setFont(ZANResourcesPanel::panelFontForSideViewItemCellSubtitle());
    subtitleLabel_->setNumberOfLines(1);
    subtitleLabel_->setTextColor(ZANResourcesPanel::panelColorForSideViewCellTextSubtitle());
    contentView()->addSubview(subtitleLabel_);
  }
  // The label is made on the first non-empty subtitle and kept while later items bring one.
  if (subtitleLabel_) subtitleLabel_->setText(subtitle);
}

void ZANSideViewItemCell::updateCellWithItem(std::shared_ptr<ZANSideViewItemProtocol> item) {
  item_ = std::move(item);
  // A null item is stored and the method returns, so the title, icon and accessory stay as they
  // were. layoutSubviews then uses the default spec.
  if (!item_) return;
  const ZANSideViewItemProtocol& shown = *item_;
  iconView_->setHighlightedImage(shown.selectedIcon());
  if (auto color = shown.textColor()) titleLabel_->setTextColor(*color);
  // This is read after the item's text colour is applied. So an item with a text colour but no
  // selected colour keeps that colour when highlighted.
  titleLabel_->setHighlightedTextColor(shown.selectedTextColor().value_or(titleLabel_->textColor()));

  auto accessory = shown.accessoryView();
  // The same view as before is kept; a different one first leaves this row.
  if (accessory != accessoryView_) {
    removeAccessoryView();
    accessoryView_ = std::move(accessory);
  }
  // Added on every update, even when the view has not changed.
  if (accessoryView_) contentView()->addSubview(accessoryView_);

  showSubtitle(shown.subtitle());

  currentBackgroundView_ = shown.backgroundView();
  // Without an answer the cell keeps the selected backdrop it already has: the default after setUp
  // or prepareForReuse, or the last item's.
  if (auto selected = shown.selectedBackgroundView()) currentSelectedBackgroundView_ = std::move(selected);
  // Without an answer the current mode stays; prepareForReuse restores truncation at the tail.
  if (auto mode = shown.lineBreakMode()) setLineBreakMode(mode);

  titleLabel_->setText(shown.title());
  storedAccessibilityLabel_ = shown.accessibilityLabel();
  setAccessibilityIdentifier(shown.accessibilityIdentifier());
  iconView_->setImage(shown.icon());

  // The highlight and backdrop are matched to the new item's views before the next layout.
  updateHighlightedState();
  setNeedsLayout();
}

void ZANSideViewItemCell::setLineBreakMode(std::optional<platform::ui::LineBreakMode> mode) {
  titleLabel_->setLineBreakMode(mode.value_or(platform::ui::LineBreakMode::TruncateTail));
}

void ZANSideViewItemCell::setSelected(bool selected) {
  ZANSideViewCell::setSelected(selected);
  updateHighlightedState();
}

void ZANSideViewItemCell::setHighlighted(bool highlighted) {
  ZANSideViewCell::setHighlighted(highlighted);
  updateHighlightedState();
}

void ZANSideViewItemCell::updateHighlightedState() {
  if (!titleLabel_) return;  // a cell not made through make()
  // Both selection and touch light the title, the icon and the accessory.
  const bool on = isSelected() || isHighlighted();
  titleLabel_->setHighlighted(on);
  iconView_->setHighlighted(on);
  if (accessoryView_) setViewHighlighted(*accessoryView_, on);
  // Only the selection changes the backdrop; a touch alone shows in the icon and title.
  setBackdropView(isSelected() ? currentSelectedBackgroundView_ : currentBackgroundView_);
}

void ZANSideViewItemCell::layoutSubviews() {
  ZANSideViewCell::layoutSubviews();
  const platform::ui::Rect bounds = contentView()->bounds();
  ZANSideViewItemLayoutSpec spec;
  if (item_) {
    // With no item, or a null layout source, the default spec stays in place.
    if (auto source = ZANSideViewItem::layoutSourceForItem(item_.get())) spec = source->layoutSpecForItem(*item_, bounds);
  }
  iconView_->setFrame(spec.iconFrame);
  // The accessory is framed only while this row holds it, so a view another row took is not moved.
  if (accessoryView_ && accessoryView_->superview() == contentView()) accessoryView_->setFrame(spec.accessoryFrame);
  if (subtitleLabel_) subtitleLabel_->setFrame(spec.subtitleFrame);
  titleLabel_->setFrame(spec.titleFrame);
  // Right-to-left mirroring runs only when the dynamic type is exactly this class; subclasses skip
  // it here.
  if (typeid(*this) == typeid(ZANSideViewItemCell)) zan_relayoutSubviewsForRTL(*contentView());
}

void ZANSideViewItemCell::prepareForReuse() {
  ZANSideViewCell::prepareForReuse();
  iconView_->setImage(std::nullopt);
  iconView_->setHighlightedImage(std::nullopt);
  titleLabel_->setText(std::nullopt);
  titleLabel_->setTextColor(ZANResourcesPanel::panelColorForSideViewCellText());
  titleLabel_->setHighlightedTextColor(ZANResourcesPanel::panelColorForSideViewCellText());
  setLineBreakMode(std::nullopt);
  // The accessory goes first, so that unselecting does not touch a view another row may show.
  removeAccessoryView();
  setSelected(false);
  if (subtitleLabel_) subtitleLabel_->setText(std::nullopt);
  // setSelected(false) has just installed the old item's plain background; clearing the backdrop
  // after it leaves the reused cell with none.
  setBackdropView(nullptr);
  currentBackgroundView_.reset();
  // A fresh default, so a selected backdrop from the old item does not carry over.
  currentSelectedBackgroundView_ = defaultSelectedBackgroundView();
  storedAccessibilityLabel_.reset();
}

platform::ui::AccessibilityTraits ZANSideViewItemCell::accessibilityTraits() const {
  // The row is always a button, and the selected trait is added only while it is selected.
  return platform::ui::kAccessibilityTraitButton | (isSelected() ? platform::ui::kAccessibilityTraitSelected : 0);
}

std::optional<std::string> ZANSideViewItemCell::accessibilityValue() const {
  // The row reports the accessory's own value; with no accessory there is no value.
  return accessoryView_ ? accessoryView_->accessibilityValue() : std::nullopt;
}

std::optional<std::string> ZANSideViewItemCell::accessibilityLabel() const {
  // An item's non-empty label wins; an empty label, or none, falls back to the title text.
  if (storedAccessibilityLabel_ && !storedAccessibilityLabel_->empty()) return storedAccessibilityLabel_;
  return titleLabel_ ? titleLabel_->text() : std::nullopt;
}
