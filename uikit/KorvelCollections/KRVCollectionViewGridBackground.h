// The decoration view the flow layout places behind a whole section in grid layout, so that the
// grid's cells sit on one shared card: an image view over its bounds showing the style
// controller's complete card, when the style controller shows grid backgrounds.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/image/image_view.h"

// The decoration-view kind under which the flow layout registers the grid background.
inline constexpr const char* kKRVCollectionDecorationView = "KRVCollectionDecorationView";

class KRVCollectionViewGridBackground : public platform::ui::CollectionReusableView {
 public:
  explicit KRVCollectionViewGridBackground(platform::ui::Rect frame = {});

  const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const;
  void setBackgroundImageView(std::shared_ptr<platform::ui::ImageView> view) { backgroundImageView_ = std::move(view); }

  // With the kit's attributes: the section's card when the style controller shows grid
  // backgrounds, else no image. Other attributes leave the image as it is.
  void applyLayoutAttributes(const platform::ui::CollectionViewLayoutAttributes& attributes) override;

 private:
  mutable std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
  mutable bool installed_ = false;
};
