// The side view's base cell: ink and backdrop.
#include "uikit/Panel/SideView/ZANSideViewCell.h"

#include "uikit/Core/KRVColorGroup.h"

namespace {
// The grey group's button ink, used whenever the cell is not selected.
const platform::ui::Color& greyInk() { return KRVColorGroup::greyColors()->buttonInkColor(); }
}  // namespace

std::shared_ptr<ZANSideViewCell> ZANSideViewCell::make(platform::ui::Rect frame) {
  return makeCell<ZANSideViewCell>(frame);
}

ZANSideViewCell::ZANSideViewCell(platform::ui::Rect frame) : platform::ui::CollectionViewCell(frame) {}

void ZANSideViewCell::setUp() {
  // The ink covers the bounds at set-up and then follows the cell's size through the autoresizing
  // mask.
  inkView_ = std::make_shared<KRVInkView>(bounds(), greyInk());
  inkView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  // The radius follows the width at creation only; cells of the side view keep their width.
  inkView_->setMaxRippleRadius(bounds().size.width);
  contentView()->addSubview(inkView_);
}

void ZANSideViewCell::setHighlighted(bool highlighted) {
  platform::ui::CollectionViewCell::setHighlighted(highlighted);
  // Only the end of a highlight needs work here; the null check covers a cell whose ink view was
  // set to null.
  if (!highlighted && inkView_) inkView_->evaporateWithCompletion();
}

void ZANSideViewCell::setSelected(bool selected) {
  platform::ui::CollectionViewCell::setSelected(selected);
  if (inkView_) inkView_->setInkColor(selected ? platform::ui::Color::white(1) : greyInk());
}

void ZANSideViewCell::setBackdropView(std::shared_ptr<platform::ui::View> view) {
  // Passing the backdrop already in place returns at once, so it is not removed and put back.
  if (view == backdropView_) return;
  if (backdropView_ && backdropView_->superview().get() == this) backdropView_->removeFromSuperview();
  backdropView_ = std::move(view);
  // Index 0 puts the backdrop under every other subview, including the content view and its ink.
  if (backdropView_) insertSubview(backdropView_, 0);
  setNeedsLayout();
}

void ZANSideViewCell::layoutSubviews() {
  platform::ui::CollectionViewCell::layoutSubviews();
  // The backdrop is sized to the whole cell on each layout, not by an autoresizing mask.
  if (backdropView_) backdropView_->setFrame(bounds());
}
