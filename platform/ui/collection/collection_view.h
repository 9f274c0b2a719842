// Collection views: a scroll view that shows sections of items where its layout object puts them,
// with supplementary views (headers, footers) from the data source and decoration views from the
// layout. Only the elements in the bounds exist; the others wait in reuse pools by identifier.
//
// Main thread only. The data source and delegate are held weakly, the layout strongly. Counts are
// read on reloadData() and after each batch update; a batch update must account for every change
// of the data source or it is refused (see update_items.h) and nothing changes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/collection/collection_view_layout.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/table/update_items.h"

namespace platform::ui {

class CollectionView;

enum class CollectionViewScrollPosition {
  None = 0,
  Top = 1 << 0,
  CenteredVertically = 1 << 1,
  Bottom = 1 << 2,
  Left = 1 << 3,
  CenteredHorizontally = 1 << 4,
  Right = 1 << 5,
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView& collectionView);  // 1
  virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                                     IndexPath indexPath) = 0;
  // Asked for each supplementary view the layout places; nothing leaves the place empty.
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& collectionView,
                                                                                    const std::string& kind,
                                                                                    IndexPath indexPath);
};

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool shouldHighlightItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath);  // true
  virtual void didHighlightItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath);
  virtual void didUnhighlightItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath);
  virtual bool shouldSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath);  // true
  virtual bool shouldDeselectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath);  // true
  virtual void didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath);
  virtual void didDeselectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath);
  virtual void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell, IndexPath indexPath);
  virtual void didEndDisplayingCell(CollectionView& collectionView, CollectionViewCell& cell, IndexPath indexPath);
};

// The flow layout's questions to the delegate; nothing answered keeps the layout's own value.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                                     IndexPath indexPath);
  virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& collectionView,
                                                           CollectionViewLayout& layout, int section);
  virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                    CollectionViewLayout& layout, int section);
  virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                         CollectionViewLayout& layout, int section);
  virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView& collectionView,
                                                              CollectionViewLayout& layout, int section);
  virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView& collectionView,
                                                              CollectionViewLayout& layout, int section);
};

class CollectionView : public ScrollView {
 public:
  // Attaches the layout; a layout serving another collection view is a programming error.
  CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
  ~CollectionView() override;

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  // Changes the layout; animated, the elements move to their new places. The content offset
  // becomes the new layout's target for the current offset.
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated,
                               std::function<void(bool finished)> completion = {});

  std::weak_ptr<CollectionViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::weak_ptr<CollectionViewDelegate> delegate() const { return delegate_; }
  // Also the scroll view's delegate.
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

  // --- Reuse ---------------------------------------------------------------------------------
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
  using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
  void registerCellClass(const std::string& identifier, CellFactory factory);
  void registerSupplementaryViewClass(const std::string& kind, const std::string& identifier, ViewFactory factory);
  // A waiting cell (prepared for reuse) or a new one; an unregistered identifier is a programming
  // error.
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                             IndexPath indexPath);
  std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                 const std::string& identifier,
                                                                                 IndexPath indexPath);

  // --- Data and geometry ---------------------------------------------------------------------
  void reloadData();
  int numberOfSections();
  int numberOfItemsInSection(int section);
  std::optional<IndexPath> indexPathForItemAtPoint(Point point);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(IndexPath indexPath) const;
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                          IndexPath indexPath) const;
  std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath indexPath);
  void scrollToItemAtIndexPath(IndexPath indexPath, CollectionViewScrollPosition position, bool animated);

  // --- Selection -----------------------------------------------------------------------------
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
  // The program's selection: no delegate calls; without multiple selection the others go.
  void selectItemAtIndexPath(std::optional<IndexPath> indexPath, bool animated, CollectionViewScrollPosition position);
  void deselectItemAtIndexPath(IndexPath indexPath, bool animated);
  // What a tap on an item does: should-highlight, highlight, should-select (should-deselect for a
  // selected item of a multiple selection), the change and did-select or did-deselect, unhighlight.
  void tapItemAtIndexPath(IndexPath indexPath);

  // --- Updates -------------------------------------------------------------------------------
  // The changes made in `updates` are checked together, handed to the layout as update items,
  // and the elements move to their new places, animated; `completion` runs when they are there.
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});
  void insertSections(const std::set<int>& sections);
  void deleteSections(const std::set<int>& sections);
  void reloadSections(const std::set<int>& sections);
  void moveSection(int section, int newSection);
  void insertItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths);
  void moveItemAtIndexPath(IndexPath indexPath, IndexPath newIndexPath);

  void layoutSubviews() override;

  // A touch that comes down on an item and lifts on it taps the item (tapItemAtIndexPath); a touch
  // taken by scrolling is cancelled and selects nothing.
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  friend class CollectionViewLayout;
  // An element on screen: category, kind ("" for cells) and index path.
  using Key = std::tuple<CollectionElementCategory, std::string, IndexPath>;

  void layoutInvalidated(const CollectionViewLayoutInvalidationContext& context);
  void attachLayout(const std::shared_ptr<CollectionViewLayout>& layout);
  void ensureCounts();
  std::vector<int> askCounts();
  void prepareLayout();
  void tile();
  std::shared_ptr<CollectionReusableView> makeView(const CollectionViewLayoutAttributes& attributes);
  void recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view);
  // Applies attributes that differ from the view's last ones; true when it did.
  bool apply(CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes);
  // Lets a self-sizing layout hear the size the cell would like.
  void askPreferredSize(CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes);
  void recordUpdate(const std::function<void(UpdateBatch&)>& change);
  void applyUpdate(const UpdateBatch& batch, std::function<void(bool)> completion);
  bool multipleSelectionNow() const { return allowsMultipleSelection_; }

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::pair<std::string, std::string>, ViewFactory> supplementaryFactories_;
  // Waiting views by reuse identifier (cells), kind and identifier (supplementary), or kind
  // (decoration).
  std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> pool_;
  std::map<Key, std::shared_ptr<CollectionReusableView>> visible_;
  std::vector<int> counts_;
  bool countsValid_ = false;
  Size layoutBoundsSize_;
  std::set<IndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  int updateDepth_ = 0;
  UpdateBatch pendingUpdate_;
  std::optional<IndexPath> touchedItem_;
};

}  // namespace platform::ui
