// The editing machinery's questions as the model answers them: the collection view's permission
// flags first, then the delegate's answer, then the default. Moves, exchanges and dismissals change
// the model before the delegate hears of them.
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

using platform::ui::IndexPath;

const KRVCollectionViewCellClass* KRVCollectionViewModel::cellClassForContentViewObject(
    KRVCollectionView& collectionView, const ZANContentViewObject& object) {
  const auto delegate = liveDelegate();
  const KRVCollectionViewCellClass* answer =
      delegate ? delegate->cellClassForContentViewObject(collectionView, object) : nullptr;
  return answer ? answer : &KRVCollectionViewCell::cellClass();
}

void KRVCollectionViewModel::didConfigureCell(KRVCollectionView& view, platform::ui::CollectionViewCell& cell,
                                              IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->didConfigureCell(view, cell, indexPath);
}

void KRVCollectionViewModel::didConfigureSupplementaryView(KRVCollectionView& view,
                                                           platform::ui::CollectionReusableView& supplementary,
                                                           const std::string& kind, IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->didConfigureSupplementaryView(view, supplementary, kind, indexPath);
}

void KRVCollectionViewModel::collectionViewWillBeginEditing(KRVCollectionView& view) {
  if (auto delegate = liveDelegate()) delegate->collectionViewWillBeginEditing(view);
}
void KRVCollectionViewModel::collectionViewDidBeginEditing(KRVCollectionView& view) {
  if (auto delegate = liveDelegate()) delegate->collectionViewDidBeginEditing(view);
}
void KRVCollectionViewModel::collectionViewWillEndEditing(KRVCollectionView& view) {
  if (auto delegate = liveDelegate()) delegate->collectionViewWillEndEditing(view);
}
void KRVCollectionViewModel::collectionViewDidEndEditing(KRVCollectionView& view) {
  if (auto delegate = liveDelegate()) delegate->collectionViewDidEndEditing(view);
}

std::optional<bool> KRVCollectionViewModel::canEditItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (!view.allowsEditing()) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canEditItemAtIndexPath(view, indexPath).value_or(true) : true;
}

std::optional<bool> KRVCollectionViewModel::canSelectItemDuringEditingAtIndexPath(KRVCollectionView& view,
                                                                                  IndexPath indexPath) {
  if (!view.allowsEditing() || !*canEditItemAtIndexPath(view, indexPath)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canSelectItemDuringEditingAtIndexPath(view, indexPath).value_or(true) : true;
}

std::optional<bool> KRVCollectionViewModel::canMoveItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (!view.allowsEditing() || !view.allowsReordering() || !*canEditItemAtIndexPath(view, indexPath)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canMoveItemAtIndexPath(view, indexPath).value_or(true) : true;
}

std::optional<bool> KRVCollectionViewModel::canMoveItemAtIndexPath(KRVCollectionView& view, IndexPath from,
                                                                   IndexPath to) {
  if (!*canMoveItemAtIndexPath(view, from) || !*canMoveItemAtIndexPath(view, to)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canMoveItemAtIndexPath(view, from, to).value_or(true) : true;
}

void KRVCollectionViewModel::willMoveItemAtIndexPath(KRVCollectionView& view, IndexPath from, IndexPath to) {
  moveItemAtIndexPath(from, to);
  if (auto delegate = liveDelegate()) delegate->willMoveItemAtIndexPath(view, from, to);
}
void KRVCollectionViewModel::didMoveItemAtIndexPath(KRVCollectionView& view, IndexPath from, IndexPath to) {
  if (auto delegate = liveDelegate()) delegate->didMoveItemAtIndexPath(view, from, to);
}
void KRVCollectionViewModel::willBeginDraggingItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->willBeginDraggingItemAtIndexPath(view, indexPath);
}
void KRVCollectionViewModel::didEndDraggingItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->didEndDraggingItemAtIndexPath(view, indexPath);
}

std::optional<bool> KRVCollectionViewModel::shouldExchangeItemDuringMoveAtIndexPath(KRVCollectionView& view,
                                                                                    IndexPath from, IndexPath to) {
  const auto delegate = liveDelegate();
  return delegate ? delegate->shouldExchangeItemDuringMoveAtIndexPath(view, from, to).value_or(false) : false;
}

void KRVCollectionViewModel::willDeleteItemsAtIndexPaths(KRVCollectionView& view, const std::vector<IndexPath>& paths) {
  if (auto delegate = liveDelegate()) delegate->willDeleteItemsAtIndexPaths(view, paths);
}
void KRVCollectionViewModel::didDeleteItemsAtIndexPaths(KRVCollectionView& view, const std::vector<IndexPath>& paths) {
  if (auto delegate = liveDelegate()) delegate->didDeleteItemsAtIndexPaths(view, paths);
}

void KRVCollectionViewModel::willExchangeItemAtIndexPath(KRVCollectionView& view, IndexPath first, IndexPath second) {
  exchangeItemAtIndexPath(first, second);
  if (auto delegate = liveDelegate()) delegate->willExchangeItemAtIndexPath(view, first, second);
}

std::optional<bool> KRVCollectionViewModel::canSwipeToDismissItemAtIndexPath(KRVCollectionView& view,
                                                                              IndexPath indexPath) {
  if (!*canSelectItemDuringEditingAtIndexPath(view, indexPath)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canSwipeToDismissItemAtIndexPath(view, indexPath).value_or(true) : true;
}

void KRVCollectionViewModel::willBeginSwipeToDismissItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->willBeginSwipeToDismissItemAtIndexPath(view, indexPath);
}

void KRVCollectionViewModel::didEndSwipeToDismissItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  std::weak_ptr<KRVCollectionViewModel> weakSelf = weak_from_this();
  performBatchUpdates([&] { removeItemAtIndexPath(indexPath); }, view,
                      [weakSelf, &view, indexPath](bool) {
                        if (auto self = weakSelf.lock())
                          if (auto delegate = self->liveDelegate())
                            delegate->didEndSwipeToDismissItemAtIndexPath(view, indexPath);
                      });
}

void KRVCollectionViewModel::didCancelSwipeToDismissItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->didCancelSwipeToDismissItemAtIndexPath(view, indexPath);
}

std::optional<bool> KRVCollectionViewModel::canSwipeToDismissSection(KRVCollectionView& view, int section) {
  if (!view.allowsSwipeToDismissSection()) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canSwipeToDismissSection(view, section).value_or(true) : true;
}

void KRVCollectionViewModel::willBeginSwipeToDismissSection(KRVCollectionView& view, int section) {
  if (auto delegate = liveDelegate()) delegate->willBeginSwipeToDismissSection(view, section);
}

void KRVCollectionViewModel::didEndSwipeToDismissSection(KRVCollectionView& view, int section) {
  std::weak_ptr<KRVCollectionViewModel> weakSelf = weak_from_this();
  performBatchUpdates([&] { removeSection(section); }, view, [weakSelf, &view, section](bool) {
    if (auto self = weakSelf.lock())
      if (auto delegate = self->liveDelegate()) delegate->didEndSwipeToDismissSection(view, section);
  });
}

void KRVCollectionViewModel::didCancelSwipeToDismissSection(KRVCollectionView& view, int section) {
  if (auto delegate = liveDelegate()) delegate->didCancelSwipeToDismissSection(view, section);
}
