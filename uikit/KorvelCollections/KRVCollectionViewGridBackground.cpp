// The grid background: its image view and the card it shows.
#include "uikit/KorvelCollections/KRVCollectionViewGridBackground.h"

#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

// Builds the grid background's image view at the frame's size, stretching with the view, and fills
// it from the kit's attributes. The constructor only creates the image view. It joins the view
// tree on the first call of backgroundImageView(), which applyLayoutAttributes makes on every
// apply. That call then either sets the section's card image or clears it.
KRVCollectionViewGridBackground::KRVCollectionViewGridBackground(platform::ui::Rect frame)
    : CollectionReusableView(frame),
      backgroundImageView_(std::make_shared<platform::ui::ImageView>(platform::ui::Rect{{0, 0}, frame.size})) {
  backgroundImageView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                            platform::ui::kAutoresizingFlexibleHeight);
}

const std::shared_ptr<platform::ui::ImageView>& KRVCollectionViewGridBackground::backgroundImageView() const {
  // Added on first use: a view's tree changes only once the view is shared.
  if (!installed_ && backgroundImageView_) {
    // The flag is set first, so after the first call the view is only returned and never added
    // again. The flag is mutable and the add goes through const_cast because this getter is const.
    installed_ = true;
    // This takes the bounds at install time rather than at construction, since the view may have
    // been resized in between. From here on the autoresizing mask keeps it in step.
    backgroundImageView_->setFrame(bounds());
    const_cast<KRVCollectionViewGridBackground*>(this)->addSubview(backgroundImageView_);
  }
  return backgroundImageView_;
}

void KRVCollectionViewGridBackground::applyLayoutAttributes(const platform::ui::CollectionViewLayoutAttributes& attributes) {
  CollectionReusableView::applyLayoutAttributes(attributes);
  const auto* kit = dynamic_cast<const KRVCollectionViewLayoutAttributes*>(&attributes);
  // Attributes of another class still get the base class's handling above, but they leave the
  // image untouched.
  if (!kit) return;
  const auto& style = kit->styleController();
  const auto& imageView = backgroundImageView();
  // With a missing style controller, or a section without a grid background, the image is cleared.
  // A reused view therefore never keeps the card of the section it showed before.
  if (style && style->shouldShowGridBackgroundAtSection(kit->indexPath().section)) {
    imageView->setImage(KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
        *style, kit->sectionOrdinalPosition(), kit->indexPath(), kit->elementKind()));
  } else {
    imageView->setImage(std::nullopt);
  }
}
