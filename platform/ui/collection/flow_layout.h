// The flow layout: items in lines across the collection view (rows when scrolling vertically,
// columns when scrolling horizontally), sections one after another with their insets, optional
// header and footer views, fixed or per-item sizes from the delegate.
//
// Lines with several items are spread to fill the line; a line's items are centred along it; a
// line of one item is centred; a section's last line keeps the spacing of the line above it.
//
// Main thread only. Work per question is logarithmic in the number of items plus the answer's
// size: the layout keeps each section's lines sorted along the scrolling axis.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/ui/collection/collection_view_layout.h"

namespace platform::ui {

enum class CollectionViewScrollDirection { Vertical, Horizontal };

class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  CollectionViewScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(CollectionViewScrollDirection direction);
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size);
  // Non-zero: cells size themselves; items start at this size and take the size their cell asks
  // for once it shows (a delegate's size still wins).
  Size estimatedItemSize() const { return estimatedItemSize_; }
  void setEstimatedItemSize(Size size);
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing);
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets inset);
  // Only the side along the scrolling axis counts (the height when scrolling vertically); zero
  // means no header or footer.
  Size headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(Size size);
  Size footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(Size size);

  void prepareLayout() override;
  std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(Rect rect) override;
  std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath indexPath) override;
  std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
      const std::string& kind, IndexPath indexPath) override;
  Size collectionViewContentSize() override;
  // A change of the size across the scrolling axis lays the lines out again.
  bool shouldInvalidateLayoutForBoundsChange(Rect newBounds) override;
  bool shouldInvalidateLayoutForPreferredLayoutAttributes(const CollectionViewLayoutAttributes& preferred,
                                                          const CollectionViewLayoutAttributes& original) override;
  void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) override;

 private:
  struct Line {
    double start = 0, end = 0;  // along the scrolling axis
    int first = 0, count = 0;   // items
  };
  struct Section {
    double start = 0, end = 0;
    Rect header, footer;  // empty when absent
    std::vector<Rect> items;
    std::vector<Line> lines;
  };
  bool vertical() const { return direction_ == CollectionViewScrollDirection::Vertical; }
  double mainMin(const Rect& r) const { return vertical() ? r.minY() : r.minX(); }
  double mainMax(const Rect& r) const { return vertical() ? r.maxY() : r.maxX(); }
  void layoutSection(int index, double& main, double crossExtent);
  std::shared_ptr<CollectionViewLayoutAttributes> itemAttributes(int section, int item) const;
  std::shared_ptr<CollectionViewLayoutAttributes> supplementary(const char* kind, int section, Rect frame) const;

  CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
  Size itemSize_{50, 50};
  Size estimatedItemSize_;
  std::map<IndexPath, Size> measured_;  // self-sized items
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_, footerSize_;

  std::vector<Section> sections_;
  Size contentSize_;
  double preparedCrossExtent_ = -1;
};

}  // namespace platform::ui
