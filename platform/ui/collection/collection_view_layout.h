// Collection layouts: the objects that say where a collection view's cells, supplementary views
// and decoration views go. A layout prepares itself when invalidated, answers attributes for the
// elements in a rect and for single elements, the content size, whether a bounds change
// invalidates it, the attributes elements appear from and disappear to during updates, and where
// scrolling should stop.
//
// Main thread only. A layout belongs to at most one collection view, which it holds weakly; the
// collection view holds its layout strongly.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/collection/layout_attributes.h"
#include "platform/ui/table/update_items.h"

namespace platform::ui {

class CollectionView;

// What an invalidation covers. The collection view fills invalidateEverything and
// invalidateDataSourceCounts; a layout's own contexts add what they need.
class CollectionViewLayoutInvalidationContext {
 public:
  virtual ~CollectionViewLayoutInvalidationContext() = default;
  bool invalidateEverything() const { return everything_; }
  bool invalidateDataSourceCounts() const { return counts_ || everything_; }
  const std::set<IndexPath>& invalidatedItemIndexPaths() const { return items_; }
  void invalidateItemsAtIndexPaths(const std::vector<IndexPath>& paths) { items_.insert(paths.begin(), paths.end()); }
  // Moves the content offset when the layout is prepared again.
  Point contentOffsetAdjustment() const { return offsetAdjustment_; }
  void setContentOffsetAdjustment(Point adjustment) { offsetAdjustment_ = adjustment; }

 private:
  friend class CollectionView;
  friend class CollectionViewLayout;
  bool everything_ = false;
  bool counts_ = false;
  std::set<IndexPath> items_;
  Point offsetAdjustment_;
};

class CollectionViewLayout {
 public:
  CollectionViewLayout() = default;
  virtual ~CollectionViewLayout();
  CollectionViewLayout(const CollectionViewLayout&) = delete;
  CollectionViewLayout& operator=(const CollectionViewLayout&) = delete;

  // The collection view the layout serves, if any.
  std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

  // Called before the layout is asked anything after an invalidation.
  virtual void prepareLayout();
  virtual std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(Rect rect);
  virtual std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath indexPath);
  virtual std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
      const std::string& kind, IndexPath indexPath);
  virtual std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForDecorationViewOfKind(
      const std::string& kind, IndexPath indexPath);
  virtual Size collectionViewContentSize();
  // A blank attributes object of the class this layout hands out (plain attributes by default); a
  // layout with attributes of its own subclass overrides this.
  virtual std::shared_ptr<CollectionViewLayoutAttributes> makeLayoutAttributes() const;

  // Invalidation: the layout is prepared again before its next use.
  void invalidateLayout();
  virtual void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context);
  // Whether a change of the collection view's bounds to `newBounds` needs a new layout (no by
  // default: scrolling keeps the layout).
  virtual bool shouldInvalidateLayoutForBoundsChange(Rect newBounds);
  virtual std::unique_ptr<CollectionViewLayoutInvalidationContext> invalidationContextForBoundsChange(Rect newBounds);

  // Self-sizing: whether a cell's preferred attributes (what it would like, see
  // CollectionReusableView::preferredLayoutAttributesFittingAttributes) differ enough from the
  // layout's to lay out again (no by default), and what that invalidation covers.
  virtual bool shouldInvalidateLayoutForPreferredLayoutAttributes(const CollectionViewLayoutAttributes& preferred,
                                                                  const CollectionViewLayoutAttributes& original);
  virtual std::unique_ptr<CollectionViewLayoutInvalidationContext> invalidationContextForPreferredLayoutAttributes(
      const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original);

  // Updates: told the changes before the update's attributes are asked, and when they are done.
  virtual void prepareForCollectionViewUpdates(const std::vector<UpdateItem>& updateItems);
  virtual void finalizeCollectionViewUpdates();
  // Where an element comes from when it appears and goes to when it disappears in an update; by
  // default its attributes at the place it has (after or before) with alpha 0, for inserted and
  // deleted elements, and nothing otherwise (it moves from or to where it was).
  virtual std::shared_ptr<CollectionViewLayoutAttributes> initialLayoutAttributesForAppearingItemAtIndexPath(
      IndexPath itemIndexPath);
  virtual std::shared_ptr<CollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingItemAtIndexPath(
      IndexPath itemIndexPath);
  // The same for supplementary views; nothing by default (they move, or fade out when removed).
  virtual std::shared_ptr<CollectionViewLayoutAttributes> initialLayoutAttributesForAppearingSupplementaryElementOfKind(
      const std::string& kind, IndexPath elementIndexPath);
  virtual std::shared_ptr<CollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
      const std::string& kind, IndexPath elementIndexPath);

  // Where scrolling stops: the proposal unless a layout says otherwise.
  virtual Point targetContentOffsetForProposedContentOffset(Point proposedContentOffset);
  virtual Point targetContentOffsetForProposedContentOffset(Point proposedContentOffset, Point velocity);

  // Decoration views of `kind` are made by `factory`.
  using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
  void registerDecorationView(const std::string& kind, ViewFactory factory);
  const ViewFactory* decorationFactory(const std::string& kind) const;

  // Runs prepareLayout when an invalidation asked for it; the collection view calls this.
  void prepareIfNeeded();
  bool needsPrepare() const { return needsPrepare_; }

 protected:
  // The update being applied, for initial and final attributes (empty outside updates).
  const std::vector<UpdateItem>& currentUpdateItems() const { return updateItems_; }

 private:
  friend class CollectionView;
  std::weak_ptr<CollectionView> collectionView_;
  std::map<std::string, ViewFactory> decorations_;
  std::vector<UpdateItem> updateItems_;
  bool needsPrepare_ = true;
};

}  // namespace platform::ui
