// Batch updates of a collection view: checked against the data source's new counts, handed to the
// layout as update items, and shown as elements moving, appearing and fading out.
#include <utility>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/collection/collection_view.h"

namespace platform::ui {
namespace {

constexpr double kUpdateDuration = 0.3;

}  // namespace

void CollectionView::performBatchUpdates(const std::function<void()>& updates,
                                         std::function<void(bool finished)> completion) {
  ++updateDepth_;
  // When `updates` throws, the depth goes back to 0 and the pending changes are dropped, even for
  // a nested call, before the exception is rethrown.
  try {
    if (updates) updates();
  } catch (...) {
    updateDepth_ = 0;
    pendingUpdate_ = {};
    throw;
  }
  if (--updateDepth_ > 0) {
    // Nested: the outer update applies these changes; its completion stands for both.
    if (completion) completion(true);
    return;
  }
  // The exchange empties pendingUpdate_ before applying, so changes recorded during the apply
  // start a fresh batch.
  applyUpdate(std::exchange(pendingUpdate_, {}), std::move(completion));
}

void CollectionView::recordUpdate(const std::function<void(UpdateBatch&)>& change) {
  // Outside performBatchUpdates, each change is applied at once as its own batch with no
  // completion.
  if (updateDepth_ > 0) return change(pendingUpdate_);
  UpdateBatch batch;
  change(batch);
  applyUpdate(batch, {});
}

void CollectionView::insertSections(const std::set<int>& s) {
  recordUpdate([&](UpdateBatch& b) { b.insertSections(s); });
}
void CollectionView::deleteSections(const std::set<int>& s) {
  recordUpdate([&](UpdateBatch& b) { b.deleteSections(s); });
}
void CollectionView::reloadSections(const std::set<int>& s) {
  recordUpdate([&](UpdateBatch& b) { b.reloadSections(s); });
}
void CollectionView::moveSection(int from, int to) {
  recordUpdate([&](UpdateBatch& b) { b.moveSection(from, to); });
}
void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& p) {
  recordUpdate([&](UpdateBatch& b) { b.insertRows(p); });
}
void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& p) {
  recordUpdate([&](UpdateBatch& b) { b.deleteRows(p); });
}
void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& p) {
  recordUpdate([&](UpdateBatch& b) { b.reloadRows(p); });
}
void CollectionView::moveItemAtIndexPath(IndexPath from, IndexPath to) {
  recordUpdate([&](UpdateBatch& b) { b.moveRow(from, to); });
}

void CollectionView::applyUpdate(const UpdateBatch& batch, std::function<void(bool)> completion) {
  // An empty batch, or counts not yet read, only schedules a layout, and the completion is told it
  // finished.
  if (batch.empty() || !countsValid_) {
    // Nothing loaded yet: the next layout reads everything.
    setNeedsLayout();
    if (completion) completion(true);
    return;
  }
  std::vector<int> newCounts = askCounts();
  // Raises before anything changes when the update does not add up.
  UpdateMap map = batch.plan(counts_, newCounts);
  counts_ = std::move(newCounts);

  // The strong reference keeps this view alive for the rest of this call. The completion holds
  // only a weak one, so it does not keep the view alive.
  std::shared_ptr<View> keep = shared_from_this();
  std::map<Key, std::shared_ptr<CollectionReusableView>> kept;
  std::vector<std::pair<Key, std::shared_ptr<CollectionReusableView>>> leaving;
  for (auto& [key, view] : visible_) {
    auto [category, kind, path] = key;
    std::optional<IndexPath> moved;
    // Cells that are not reloaded follow the map to their new index paths. Supplementary views
    // follow their section unless it is reloaded. Decoration views, and anything with no new
    // place, leave.
    if (category == CollectionElementCategory::Cell) {
      if (!map.isReloaded(path)) moved = map.newIndexPath(path);
    } else if (category == CollectionElementCategory::SupplementaryView) {
      if (auto section = map.newSection(path.section); section && !map.isSectionReloaded(path.section))
        moved = IndexPath{*section, path.row};
    }
    if (moved)
      kept[{category, kind, *moved}] = view;
    else
      leaving.emplace_back(key, view);
  }
  visible_ = std::move(kept);
  std::set<IndexPath> selected;
  // Selected paths follow the map, and those it gives no new path are dropped.
  for (IndexPath path : selected_)
    if (auto moved = map.newIndexPath(path)) selected.insert(*moved);
  selected_ = std::move(selected);

  // The layout gets the update items before the counts invalidation and the prepare that follow.
  layout_->prepareForCollectionViewUpdates(batch.items());
  CollectionViewLayoutInvalidationContext context;
  context.counts_ = true;
  layout_->invalidateLayoutWithContext(context);
  countsValid_ = true;  // the counts were read above
  prepareLayout();

  std::weak_ptr<View> weak = keep;
  ViewAnimation::animate(
      kUpdateDuration,
      [&] {
        // Tiling inside the block animates the kept views to their new attributes and lets new
        // ones start from their initial attributes. Leaving views go to their final attributes, or
        // fade out when there are none.
        tile();
        for (auto& [key, view] : leaving) {
          IndexPath old = std::get<2>(key);
          auto category = std::get<0>(key);
          auto final = category == CollectionElementCategory::Cell
                           ? layout_->finalLayoutAttributesForDisappearingItemAtIndexPath(old)
                       : category == CollectionElementCategory::SupplementaryView
                           ? layout_->finalLayoutAttributesForDisappearingSupplementaryElementOfKind(std::get<1>(key), old)
                           : nullptr;
          if (final)
            apply(*view, *final);
          else
            view->setAlpha(0);
        }
      },
      [weak, leaving, completion](bool finished) {
        // Leaving views stay subviews until they are recycled here. If the collection view is
        // gone, the caller's completion still runs.
        auto self = std::static_pointer_cast<CollectionView>(weak.lock());
        if (self) {
          for (auto& [key, view] : leaving) self->recycle(key, view);
          self->layout_->finalizeCollectionViewUpdates();
        }
        if (completion) completion(finished);
      });
}

}  // namespace platform::ui
