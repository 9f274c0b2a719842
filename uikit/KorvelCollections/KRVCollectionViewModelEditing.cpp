// The editing machinery's questions as the model answers them: the collection view's permission
// flags first, then the delegate's answer, then the default. Moves, exchanges and dismissals change
// the model before the delegate hears of them.
#include <algorithm>

#include "platform/base/assert.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

using platform::ui::IndexPath;

// Returns the delegate's cell class, or the default cell class when there is no live delegate or
// it gives none. The data source therefore always has a class to register and dequeue.
const KRVCollectionViewCellClass* KRVCollectionViewModel::cellClassForContentViewObject(
    KRVCollectionView& collectionView, const ZANContentViewObject& object) {
  const auto delegate = liveDelegate();
  const KRVCollectionViewCellClass* answer =
      delegate ? delegate->cellClassForContentViewObject(collectionView, object) : nullptr;
  return answer ? answer : &KRVCollectionViewCell::cellClass();
}

// Notices like this one go straight to a live delegate and are dropped when there is none. The
// model adds nothing of its own to them.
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

// Every permission answer in this file is filled in and is never std::nullopt, which is why the
// callers below dereference it unchecked. The view's flag vetoes first, then the delegate answers,
// then true. Example: with allowsEditing on, a delegate answering nullopt gives true and one
// answering false gives false.
std::optional<bool> KRVCollectionViewModel::canEditItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (!view.allowsEditing()) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canEditItemAtIndexPath(view, indexPath).value_or(true) : true;
}

std::optional<bool> KRVCollectionViewModel::canSelectItemDuringEditingAtIndexPath(KRVCollectionView& view,
                                                                                  IndexPath indexPath) {
  // Selection while editing first needs the item to be editable. A delegate that refuses editing
  // for a path therefore also refuses selection there, whatever its selection answer would be.
  if (!view.allowsEditing() || !*canEditItemAtIndexPath(view, indexPath)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canSelectItemDuringEditingAtIndexPath(view, indexPath).value_or(true) : true;
}

std::optional<bool> KRVCollectionViewModel::canMoveItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  // Moving needs both editing and reordering allowed on the view, and the item editable. Only then
  // does the delegate's per-item answer count.
  if (!view.allowsEditing() || !view.allowsReordering() || !*canEditItemAtIndexPath(view, indexPath)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canMoveItemAtIndexPath(view, indexPath).value_or(true) : true;
}

std::optional<bool> KRVCollectionViewModel::canMoveItemAtIndexPath(KRVCollectionView& view, IndexPath from,
                                                                   IndexPath to) {
  // Both ends must pass the one-item check, so an item cannot go to a path whose own item is not
  // movable. Only then does the delegate judge the pair.
  if (!*canMoveItemAtIndexPath(view, from) || !*canMoveItemAtIndexPath(view, to)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canMoveItemAtIndexPath(view, from, to).value_or(true) : true;
}

void KRVCollectionViewModel::willMoveItemAtIndexPath(KRVCollectionView& view, IndexPath from, IndexPath to) {
  // The model is reordered before the delegate hears, so a delegate reading the model in this
  // notice already finds the item at `to`.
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
  // Exchange is opt-in. With no delegate, or a delegate that gives no answer, the result is false.
  return delegate ? delegate->shouldExchangeItemDuringMoveAtIndexPath(view, from, to).value_or(false) : false;
}

void KRVCollectionViewModel::willDeleteItemsAtIndexPaths(KRVCollectionView& view, const std::vector<IndexPath>& paths) {
  if (auto delegate = liveDelegate()) delegate->willDeleteItemsAtIndexPaths(view, paths);
}
void KRVCollectionViewModel::didDeleteItemsAtIndexPaths(KRVCollectionView& view, const std::vector<IndexPath>& paths) {
  if (auto delegate = liveDelegate()) delegate->didDeleteItemsAtIndexPaths(view, paths);
}

void KRVCollectionViewModel::willExchangeItemAtIndexPath(KRVCollectionView& view, IndexPath first, IndexPath second) {
  // As with moves, the model swaps the two items before the delegate is told.
  exchangeItemAtIndexPath(first, second);
  if (auto delegate = liveDelegate()) delegate->willExchangeItemAtIndexPath(view, first, second);
}

std::optional<bool> KRVCollectionViewModel::canSwipeToDismissItemAtIndexPath(KRVCollectionView& view,
                                                                              IndexPath indexPath) {
  // Swipe to dismiss needs the whole chain before the delegate's own answer counts: allowsEditing,
  // an editable item and selection during editing.
  if (!*canSelectItemDuringEditingAtIndexPath(view, indexPath)) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canSwipeToDismissItemAtIndexPath(view, indexPath).value_or(true) : true;
}

void KRVCollectionViewModel::willBeginSwipeToDismissItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->willBeginSwipeToDismissItemAtIndexPath(view, indexPath);
}

namespace {

std::weak_ptr<KRVCollectionView> weakCollectionView(KRVCollectionView& view) {
  // shared_from_this needs the view to be owned by a std::shared_ptr already. The weak pointer
  // lets the deferred removal skip a view that has since gone.
  return std::static_pointer_cast<KRVCollectionView>(view.shared_from_this());
}

}  // namespace

// A swipe may end while an earlier batch still animates (a row thrown off just before): the
// removal then waits for it. The item is found again by identity when its turn comes, in case the
// work before it moved it; the delegate hears of the end either way.
void KRVCollectionViewModel::didEndSwipeToDismissItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  // Weak captures keep the deferred block from holding the model or view alive. If either is gone
  // when the block's turn comes, nothing is removed and the delegate is not told.
  std::weak_ptr<KRVCollectionViewModel> weakSelf = weak_from_this();
  const Object item = itemAtIndexPath(indexPath);
  PLATFORM_ASSERT(item != nullptr, "didEndSwipeToDismissItemAtIndexPath: no item at the path");
  performAfterBatchUpdates([weakSelf, weakView = weakCollectionView(view), item, indexPath] {
    auto self = weakSelf.lock();
    auto view = weakView.lock();
    if (!self || !view) return;
    // Reports the original indexPath, not the path where the item was found. It ignores the
    // finished flag.
    auto tell = [weakSelf, weakView, indexPath](bool) {
      auto model = weakSelf.lock();
      auto collectionView = weakView.lock();
      if (!model || !collectionView) return;
      if (auto delegate = model->liveDelegate()) delegate->didEndSwipeToDismissItemAtIndexPath(*collectionView, indexPath);
    };
    // First checks whether the original path still holds the same object, and otherwise searches
    // for it. If the item is gone, for example because the earlier batch removed it, there is no
    // removal but the delegate is still told.
    auto current = self->itemAtIndexPath(indexPath) == item ? std::optional(indexPath) : self->indexPathForItem(item);
    if (!current) return tell(true);
    // The removal runs inside a batch update on the view, and `tell` runs as that batch's
    // completion.
    self->performBatchUpdates([&] { self->removeItemAtIndexPath(*current); }, *view, tell);
  });
}

void KRVCollectionViewModel::didCancelSwipeToDismissItemAtIndexPath(KRVCollectionView& view, IndexPath indexPath) {
  if (auto delegate = liveDelegate()) delegate->didCancelSwipeToDismissItemAtIndexPath(view, indexPath);
}

std::optional<bool> KRVCollectionViewModel::canSwipeToDismissSection(KRVCollectionView& view, int section) {
  // Section dismissal looks only at the view's allowsSwipeToDismissSection flag, not
  // allowsEditing, before asking the delegate.
  if (!view.allowsSwipeToDismissSection()) return false;
  const auto delegate = liveDelegate();
  return delegate ? delegate->canSwipeToDismissSection(view, section).value_or(true) : true;
}

void KRVCollectionViewModel::willBeginSwipeToDismissSection(KRVCollectionView& view, int section) {
  if (auto delegate = liveDelegate()) delegate->willBeginSwipeToDismissSection(view, section);
}

// As for an item: the removal waits for a running batch, and finds its section again by identity.
void KRVCollectionViewModel::didEndSwipeToDismissSection(KRVCollectionView& view, int section) {
  std::weak_ptr<KRVCollectionViewModel> weakSelf = weak_from_this();
  const Section swiped = modelObjectAtSection(section);
  PLATFORM_ASSERT(swiped != nullptr, "didEndSwipeToDismissSection: no such section");
  performAfterBatchUpdates([weakSelf, weakView = weakCollectionView(view), swiped, section] {
    auto self = weakSelf.lock();
    auto view = weakView.lock();
    if (!self || !view) return;
    auto tell = [weakSelf, weakView, section](bool) {
      auto model = weakSelf.lock();
      auto collectionView = weakView.lock();
      if (!model || !collectionView) return;
      if (auto delegate = model->liveDelegate()) delegate->didEndSwipeToDismissSection(*collectionView, section);
    };
    // std::find compares the stored Section values, so the section is found again by identity.
    // Example: section 3 is swiped and an earlier batch removes section 1. The section is found at
    // index 2 and removed there, while the delegate still hears 3.
    const auto current = std::find(self->sections_.begin(), self->sections_.end(), swiped);
    if (current == self->sections_.end()) return tell(true);
    const int index = static_cast<int>(current - self->sections_.begin());
    self->performBatchUpdates([&] { self->removeSection(index); }, *view, tell);
  });
}

void KRVCollectionViewModel::didCancelSwipeToDismissSection(KRVCollectionView& view, int section) {
  if (auto delegate = liveDelegate()) delegate->didCancelSwipeToDismissSection(view, section);
}
