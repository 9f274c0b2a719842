// The data of a collection screen: an ordered list of sections (KRVSectionModelObject), built from
// one flat sectioned array or changed item by item, and the collection view's data source. Changes
// made inside performBatchUpdates are handed to the collection view as one batch update, in a fixed
// order: reloaded, deleted and inserted sections, then reloaded, deleted and inserted items.
// Deletions and reloads name the paths before the batch, insertions the paths after it, however
// the changes of one batch follow each other, so the collection view always accepts the batch.
//
// Every editing, moving, exchange and swipe-to-dismiss question of the editing machinery passes
// through the model, which applies the collection view's permission flags, asks its delegate and,
// for moves, exchanges and dismissals, changes its data before telling the delegate.
//
// Main thread only. The delegate is held weakly. Indices are checked: an index path that must name
// an existing item or section and does not is a programming error (an assertion); queries accept
// any index and answer nothing, 0 or false. Batches are not nested.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/ui/collection/collection_view.h"
#include "uikit/KorvelCollections/KRVBatchUpdateTarget.h"
#include "uikit/KorvelCollections/KRVCollectionViewModelDelegate.h"
#include "uikit/KorvelCollections/KRVSectionModelObject.h"

// One element of a sectioned array: a string (a header; "" opens a section without one), a
// content-view object (item, header or footer by its element kind), or any other value (skipped).
class KRVSectionedElement {
 public:
  KRVSectionedElement(std::string text) : value_(std::move(text)) {}
  KRVSectionedElement(const char* text) : value_(std::string(text)) {}
  template <class T, std::enable_if_t<std::is_base_of_v<ZANContentViewObject, T>, int> = 0>
  KRVSectionedElement(std::shared_ptr<T> object) : value_(std::shared_ptr<ZANContentViewObject>(std::move(object))) {}
  static KRVSectionedElement other(std::any value) { return KRVSectionedElement(Other{}, std::move(value)); }

  const std::string* text() const { return std::get_if<std::string>(&value_); }
  const std::shared_ptr<ZANContentViewObject>* object() const {
    return std::get_if<std::shared_ptr<ZANContentViewObject>>(&value_);
  }

 private:
  // Tagged, so that copying an element never weighs turning it into a std::any: g++ refuses that
  // recursion (whether the element is copyable would depend on itself).
  struct Other {};
  KRVSectionedElement(Other, std::any value) : value_(std::move(value)) {}
  std::variant<std::string, std::shared_ptr<ZANContentViewObject>, std::any> value_;
};

// What an element classifies as: an object, or the empty header that opens a bare section.
struct KRVParsedElement {
  std::shared_ptr<ZANContentViewObject> object;
  bool isEmptyHeader = false;
};

class KRVCollectionViewModel : public platform::ui::CollectionViewDataSource,
                               public KRVCollectionViewModelDelegate,
                               public std::enable_shared_from_this<KRVCollectionViewModel> {
 public:
  using Object = std::shared_ptr<ZANContentViewObject>;
  using Section = std::shared_ptr<KRVSectionModelObject>;

  KRVCollectionViewModel() = default;
  explicit KRVCollectionViewModel(std::weak_ptr<KRVCollectionViewModelDelegate> delegate);
  // Compiles the sectioned array (see compileDataWithSectionedArray).
  KRVCollectionViewModel(const std::vector<KRVSectionedElement>& sectionedArray,
                         std::weak_ptr<KRVCollectionViewModelDelegate> delegate);

  std::weak_ptr<KRVCollectionViewModelDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<KRVCollectionViewModelDelegate> delegate) { delegate_ = std::move(delegate); }

  // --- Mutation --------------------------------------------------------------------------------
  Section addSectionModelObject();
  // Inserts at the index, or appends when the index is at or past the end.
  Section insertSectionModelObjectAtIndex(int index);
  void removeModelObjectAtSection(int section);
  void addItem(const Object& item, int section) { addItem(item, section, true); }
  // Appends to the section, or to one new last section when the index is at or past the end. A
  // null object is ignored. Inside a batch every change reaches the collection view, whatever
  // `observeChanges` says: a batch that left one out would be refused.
  void addItem(const Object& item, int section, bool observeChanges);
  // All the items go to the same section: one new last section when the index is past the end.
  void addItems(const std::vector<Object>& items, int section);
  // Inserts at the path; section 0 is made when there are no sections.
  void insertItem(const Object& item, platform::ui::IndexPath indexPath);
  void insertItems(const std::vector<Object>& items, const std::vector<platform::ui::IndexPath>& indexPaths);
  void insertSection(int index, const std::vector<Object>& items, const Object& header, const Object& footer);
  // A null object is ignored; an index at or past the end appends one section.
  void setHeader(const Object& header, int section);
  void setFooter(const Object& footer, int section);
  // Removes the item, and its section when that is then empty.
  void removeItemAtIndexPath(platform::ui::IndexPath indexPath);
  void removeItemsAtIndexPaths(std::vector<platform::ui::IndexPath> indexPaths);
  void removeAllItemsInSection(int section);
  void removeHeaderInSection(int section);
  void removeFooterInSection(int section);
  void removeSection(int section) { removeModelObjectAtSection(section); }
  void removeAllObjects();
  void replaceItemAtIndexPath(platform::ui::IndexPath indexPath, const Object& object);
  void moveItemAtIndexPath(platform::ui::IndexPath from, platform::ui::IndexPath to);
  void moveHeaderInSection(int from, int to);
  void moveFooterInSection(int from, int to);
  void exchangeItemAtIndexPath(platform::ui::IndexPath first, platform::ui::IndexPath second);
  void exchangeHeaderInSection(int first, int second);
  void exchangeFooterInSection(int first, int second);

  // --- Queries ---------------------------------------------------------------------------------
  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfItemsInSection(int section) const;
  bool isEmpty() const { return sections_.empty(); }
  Section modelObjectAtSection(int section) const;
  Section getOrAddModelObjectAtSection(int section);
  bool isSectionEmptyAtSection(int section) const;
  Object itemAtIndexPath(platform::ui::IndexPath indexPath) const;
  // Every path must name an item.
  std::vector<Object> itemsAtIndexPaths(const std::vector<platform::ui::IndexPath>& indexPaths) const;
  // The section's items; nothing for a missing section.
  const KRVSectionModelObject::Items* itemsInSection(int section) const;
  Object firstItemInSection(int section) const;
  Object lastItemInSection(int section) const;
  Object headerInSection(int section) const;
  Object footerInSection(int section) const;
  bool hasItemAtIndexPath(platform::ui::IndexPath indexPath) const;
  bool hasItemInSection(int section) const;
  bool hasHeaderInSection(int section) const;
  bool hasFooterInSection(int section) const;
  bool isValidIndexPath(platform::ui::IndexPath indexPath) const;
  // The first occurrence of the object (lowest section, then lowest item).
  std::optional<platform::ui::IndexPath> indexPathForItem(const Object& item) const;
  // The first section with that header (footer); nothing when none.
  std::optional<int> sectionForHeader(const Object& header) const;
  std::optional<int> sectionForFooter(const Object& footer) const;
  // Every item's path, section by section, in one pass.
  std::vector<platform::ui::IndexPath> allIndexPaths() const;
  static std::optional<KRVParsedElement> parseElementOfKind(ZANContentViewElementKind kind,
                                                            const KRVSectionedElement& element);

  // --- Batch -----------------------------------------------------------------------------------
  // Runs `updates` (which changes the model) inside the collection view's batch update and hands it
  // the changes; `completion` runs with the collection view's finished flag.
  void performBatchUpdates(const std::function<void()>& updates, platform::ui::CollectionView& collectionView,
                           std::function<void(bool finished)> completion = {});
  void performBatchUpdates(const std::function<void()>& updates, KRVBatchUpdateTarget& target,
                           std::function<void(bool finished)> completion = {});
  bool isObservingChanges() const { return observing_; }

  // --- Data source -----------------------------------------------------------------------------
  int numberOfSectionsInCollectionView(platform::ui::CollectionView&) override { return numberOfSections(); }
  int numberOfItemsInSection(platform::ui::CollectionView&, int section) override {
    return numberOfItemsInSection(section);
  }
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                                           platform::ui::IndexPath indexPath) override;
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView& collectionView, const std::string& kind, platform::ui::IndexPath indexPath) override;
  // The reuse identifier of an item's cell ("<cell class>.<content view class>") and of a header
  // or footer's ("<cell class>.<object class>").
  static std::string reuseIdentifierForItem(const KRVCollectionViewCellClass& cellClass, const ZANContentViewObject& object);
  static std::string reuseIdentifierForSupplementary(const KRVCollectionViewCellClass& cellClass,
                                                     const ZANContentViewObject& object);

  // --- The delegate's questions with the collection view's rules -------------------------------
  const KRVCollectionViewCellClass* cellClassForContentViewObject(KRVCollectionView& collectionView,
                                                                 const ZANContentViewObject& object) override;
  void didConfigureCell(KRVCollectionView&, platform::ui::CollectionViewCell&, IndexPath) override;
  void didConfigureSupplementaryView(KRVCollectionView&, platform::ui::CollectionReusableView&, const std::string&,
                                     IndexPath) override;
  void collectionViewWillBeginEditing(KRVCollectionView&) override;
  void collectionViewDidBeginEditing(KRVCollectionView&) override;
  void collectionViewWillEndEditing(KRVCollectionView&) override;
  void collectionViewDidEndEditing(KRVCollectionView&) override;
  std::optional<bool> canEditItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  std::optional<bool> canSelectItemDuringEditingAtIndexPath(KRVCollectionView&, IndexPath) override;
  std::optional<bool> canMoveItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  std::optional<bool> canMoveItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath) override;
  void willMoveItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath) override;
  void didMoveItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath) override;
  void willBeginDraggingItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  void didEndDraggingItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  std::optional<bool> shouldExchangeItemDuringMoveAtIndexPath(KRVCollectionView&, IndexPath, IndexPath) override;
  void willDeleteItemsAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>&) override;
  void didDeleteItemsAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>&) override;
  void willExchangeItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath) override;
  std::optional<bool> canSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  void willBeginSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  void didEndSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  void didCancelSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) override;
  std::optional<bool> canSwipeToDismissSection(KRVCollectionView&, int section) override;
  void willBeginSwipeToDismissSection(KRVCollectionView&, int section) override;
  void didEndSwipeToDismissSection(KRVCollectionView&, int section) override;
  void didCancelSwipeToDismissSection(KRVCollectionView&, int section) override;

 private:
  void compileDataWithSectionedArray(const std::vector<KRVSectionedElement>& sectionedArray);
  KRVSectionModelObject& sectionAt(int section, const char* operation) const;
  // The changes since the batch began, sent to the collection view in the fixed order.
  void handChangesTo(KRVBatchUpdateTarget& target) const;
  std::shared_ptr<KRVCollectionViewModelDelegate> liveDelegate() const { return delegate_.lock(); }

  std::vector<Section> sections_;
  std::weak_ptr<KRVCollectionViewModelDelegate> delegate_;
  bool observing_ = false;
  // Item counts per section when the running batch began.
  std::vector<int> countsAtBatchStart_;
};
