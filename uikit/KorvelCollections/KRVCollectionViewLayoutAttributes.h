// The collection kit's layout attributes: besides the platform's frame, index path and category,
// each row carries its editing flag, state mask, ordinal position in its section, the style
// controller, the delay of its first-appearance fade, and its accessory. The flow layout fills
// them; cells and the grid background read them.
//
// Main thread only. The style controller is shared between copies. Two attribute objects are equal
// only when their style controllers are (which no controller is while a style change is pending),
// so a pending change makes the collection view re-apply attributes to every visible view.
#pragma once

#include <memory>

#include "platform/ui/collection/layout_attributes.h"
#include "uikit/KorvelCollections/KRVCollectionViewTypes.h"

class KRVCollectionViewStyleController;

class KRVCollectionViewLayoutAttributes : public platform::ui::CollectionViewLayoutAttributes {
 public:
  static std::shared_ptr<KRVCollectionViewLayoutAttributes> make() {
    return std::shared_ptr<KRVCollectionViewLayoutAttributes>(new KRVCollectionViewLayoutAttributes());
  }

  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { editing_ = editing; }
  unsigned cellStateMask() const { return cellStateMask_; }
  void setCellStateMask(unsigned mask) { cellStateMask_ = mask; }
  KRVCollectionViewOrdinalPosition sectionOrdinalPosition() const { return sectionOrdinalPosition_; }
  void setSectionOrdinalPosition(KRVCollectionViewOrdinalPosition position) { sectionOrdinalPosition_ = position; }
  // 0 vertical, 1 horizontal, as the flow layout's.
  int scrollDirection() const { return scrollDirection_; }
  void setScrollDirection(int direction) { scrollDirection_ = direction; }
  const std::shared_ptr<KRVCollectionViewStyleController>& styleController() const { return styleController_; }
  void setStyleController(std::shared_ptr<KRVCollectionViewStyleController> controller) {
    styleController_ = std::move(controller);
  }
  // Seconds.
  double animateCellsOnAppearanceDelay() const { return animateCellsOnAppearanceDelay_; }
  void setAnimateCellsOnAppearanceDelay(double delay) { animateCellsOnAppearanceDelay_ = delay; }
  KRVCollectionViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(KRVCollectionViewCellAccessoryType type) { accessoryType_ = type; }
  // Left and right are used.
  const platform::ui::EdgeInsets& accessoryInsets() const { return accessoryInsets_; }
  void setAccessoryInsets(platform::ui::EdgeInsets insets) { accessoryInsets_ = insets; }

  // Item 3 for a cell; header 2 for a section header, footer 1 for every other supplementary view
  // (footers and both information bars); other 4 for a decoration view.
  KRVCollectionViewElementKind elementKind() const;

  std::shared_ptr<platform::ui::CollectionViewLayoutAttributes> copy() const override;
  // Same class; equal editing flags, state masks, positions; the other's style controller equal to
  // this one's; equal frames, accessory types, element kinds, accessory insets; then the base.
  // The scroll direction and the appearance delay take no part.
  bool isEqual(const platform::ui::CollectionViewLayoutAttributes& other) const override;

 protected:
  KRVCollectionViewLayoutAttributes() = default;
  KRVCollectionViewLayoutAttributes(const KRVCollectionViewLayoutAttributes&) = default;

 private:
  bool editing_ = false;
  unsigned cellStateMask_ = 0;
  KRVCollectionViewOrdinalPosition sectionOrdinalPosition_ = 0;
  int scrollDirection_ = 0;
  std::shared_ptr<KRVCollectionViewStyleController> styleController_;
  double animateCellsOnAppearanceDelay_ = 0;
  KRVCollectionViewCellAccessoryType accessoryType_ = 0;
  platform::ui::EdgeInsets accessoryInsets_;
};
