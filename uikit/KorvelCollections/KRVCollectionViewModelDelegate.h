// What a collection model asks and tells its delegate (the screen's controller). Every method is
// optional: a question answers nothing (std::nullopt, or no class) when the delegate does not
// answer it, and a notice does nothing by default. The model adopts the protocol itself, so that
// the editing machinery can put every question to the model, which adds the collection view's
// permission flags to the delegate's answers.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/table/index_path.h"

class KRVCollectionView;
class KRVCollectionViewCellClass;
class ZANContentViewObject;

class KRVCollectionViewModelDelegate {
 public:
  using IndexPath = platform::ui::IndexPath;
  virtual ~KRVCollectionViewModelDelegate() = default;

  virtual const KRVCollectionViewCellClass* cellClassForContentViewObject(KRVCollectionView&, const ZANContentViewObject&) {
    return nullptr;
  }
  virtual void didConfigureCell(KRVCollectionView&, platform::ui::CollectionViewCell&, IndexPath) {}
  virtual void didConfigureSupplementaryView(KRVCollectionView&, platform::ui::CollectionReusableView&,
                                             const std::string& /*kind*/, IndexPath) {}

  virtual void collectionViewWillBeginEditing(KRVCollectionView&) {}
  virtual void collectionViewDidBeginEditing(KRVCollectionView&) {}
  virtual void collectionViewWillEndEditing(KRVCollectionView&) {}
  virtual void collectionViewDidEndEditing(KRVCollectionView&) {}

  virtual std::optional<bool> canEditItemAtIndexPath(KRVCollectionView&, IndexPath) { return std::nullopt; }
  virtual std::optional<bool> canSelectItemDuringEditingAtIndexPath(KRVCollectionView&, IndexPath) {
    return std::nullopt;
  }
  virtual std::optional<bool> canMoveItemAtIndexPath(KRVCollectionView&, IndexPath) { return std::nullopt; }
  virtual std::optional<bool> canMoveItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath /*toIndexPath*/) {
    return std::nullopt;
  }
  virtual void willMoveItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath /*toIndexPath*/) {}
  virtual void didMoveItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath /*toIndexPath*/) {}
  virtual void willBeginDraggingItemAtIndexPath(KRVCollectionView&, IndexPath) {}
  virtual void didEndDraggingItemAtIndexPath(KRVCollectionView&, IndexPath) {}
  virtual std::optional<bool> shouldExchangeItemDuringMoveAtIndexPath(KRVCollectionView&, IndexPath,
                                                                      IndexPath /*toIndexPath*/) {
    return std::nullopt;
  }
  virtual void willDeleteItemsAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>&) {}
  virtual void didDeleteItemsAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>&) {}
  virtual void willExchangeItemAtIndexPath(KRVCollectionView&, IndexPath, IndexPath /*withItemAtIndexPath*/) {}

  virtual std::optional<bool> canSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) { return std::nullopt; }
  virtual void willBeginSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) {}
  virtual void didEndSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) {}
  virtual void didCancelSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) {}
  virtual std::optional<bool> canSwipeToDismissSection(KRVCollectionView&, int /*section*/) { return std::nullopt; }
  virtual void willBeginSwipeToDismissSection(KRVCollectionView&, int /*section*/) {}
  virtual void didEndSwipeToDismissSection(KRVCollectionView&, int /*section*/) {}
  virtual void didCancelSwipeToDismissSection(KRVCollectionView&, int /*section*/) {}
};
