// Reusable views and cells of collection views.
#include "platform/ui/collection/collection_reusable_view.h"

namespace platform::ui {

void CollectionReusableView::prepareForReuse() {}

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) {
  attributes.applyTo(*this);
}

// Only the size changes. It becomes the size that sizeThatFits answers for the given size, and the
// given attributes stay untouched because a copy is changed.
std::shared_ptr<CollectionViewLayoutAttributes> CollectionReusableView::preferredLayoutAttributesFittingAttributes(
    const CollectionViewLayoutAttributes& attributes) {
  auto preferred = attributes.copy();
  preferred->setSize(sizeThatFits(attributes.size()));
  return preferred;
}

// The content view is sized to the frame at the origin and stretches with the cell, but it is only
// added as a subview on the first contentView() call.
CollectionViewCell::CollectionViewCell(Rect frame)
    : CollectionReusableView(frame), contentView_(std::make_shared<View>(Rect{{0, 0}, frame.size})) {
  contentView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
}

// This const accessor installs the content view on its first call, which is why the flag is
// mutable and the const_cast is needed; the frame is taken from the bounds at that moment.
const std::shared_ptr<View>& CollectionViewCell::contentView() const {
  if (!installed_) {
    installed_ = true;
    auto* self = const_cast<CollectionViewCell*>(this);
    contentView_->setFrame(bounds());
    self->addSubview(contentView_);
  }
  return contentView_;
}

// The old background leaves the tree before it is replaced; passing null just removes it.
void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  updateBackgrounds();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  updateBackgrounds();
}

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  updateBackgrounds();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  updateBackgrounds();
}

void CollectionViewCell::prepareForReuse() {
  CollectionReusableView::prepareForReuse();
  // Clearing both flags makes updateBackgrounds remove the selected background.
  selected_ = highlighted_ = false;
  updateBackgrounds();
}

void CollectionViewCell::updateBackgrounds() {
  // Installing the content view first means index 0 and 1 fall below it.
  contentView();  // the backgrounds go below it
  // Views are inserted only when they are not already subviews here, so repeated calls do not
  // reorder them. The selected background goes to index 1 above the background, or to 0 when there
  // is none.
  if (backgroundView_ && backgroundView_->superview().get() != this) insertSubview(backgroundView_, 0);
  if (!selectedBackgroundView_) return;
  bool show = selected_ || highlighted_;
  if (show && selectedBackgroundView_->superview().get() != this)
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  else if (!show)
    selectedBackgroundView_->removeFromSuperview();
  setNeedsLayout();
}

// The content view and both backgrounds all fill the cell's bounds.
void CollectionViewCell::layoutSubviews() {
  contentView()->setFrame(bounds());
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());
}

}  // namespace platform::ui
