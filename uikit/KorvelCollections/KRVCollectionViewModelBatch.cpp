// A batch update of the collection model: the changes are worked out when the caller's block has
// run, by comparing each section and item with where it stood when the batch began, so that
// deletions and reloads name paths before the batch and insertions paths after it, whatever order
// the changes came in and however often an object occurs.
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

#include <numeric>
#include <set>

#include "platform/base/assert.h"

using platform::ui::IndexPath;

void KRVCollectionViewModel::performBatchUpdates(const std::function<void()>& updates,
                                                 platform::ui::CollectionView& collectionView,
                                                 std::function<void(bool finished)> completion) {
  KRVCollectionViewBatchTarget target(collectionView);
  performBatchUpdates(updates, target, std::move(completion));
}

void KRVCollectionViewModel::performBatchUpdates(const std::function<void()>& updates, KRVBatchUpdateTarget& target,
                                                 std::function<void(bool finished)> completion) {
  PLATFORM_ASSERT(!observing_, "performBatchUpdates: a batch is already running");
  observing_ = true;
  countsAtBatchStart_.clear();
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    auto& section = *sections_[s];
    section.origin_ = static_cast<int>(s);
    section.reloaded_ = false;
    section.itemOrigins_.resize(section.items_.size());
    std::iota(section.itemOrigins_.begin(), section.itemOrigins_.end(), 0);
    section.itemReloaded_.assign(section.items_.size(), false);
    countsAtBatchStart_.push_back(static_cast<int>(section.items_.size()));
  }
  std::weak_ptr<KRVCollectionViewModel> weakSelf = weak_from_this();
  try {
    target.performBatchUpdates(
        [&] {
          if (updates) updates();
          handChangesTo(target);
        },
        [weakSelf, completion = std::move(completion)](bool finished) {
          if (auto self = weakSelf.lock()) self->observing_ = false;
          if (completion) completion(finished);
          if (auto self = weakSelf.lock()) self->runWorkWaitingForBatch();
        });
  } catch (...) {
    observing_ = false;
    throw;
  }
  // A model not held by a shared pointer cannot be reached from the completion.
  if (weakSelf.expired()) observing_ = false;
}

void KRVCollectionViewModel::performAfterBatchUpdates(std::function<void()> work) {
  if (!work) return;
  if (!observing_) {
    work();
    return;
  }
  workWaitingForBatch_.push_back(std::move(work));
}

void KRVCollectionViewModel::runWorkWaitingForBatch() {
  // The model may go while a piece of work runs: each turn checks it is still there.
  std::weak_ptr<KRVCollectionViewModel> weakSelf = weak_from_this();
  while (!observing_ && !workWaitingForBatch_.empty()) {
    auto work = std::move(workWaitingForBatch_.front());
    workWaitingForBatch_.pop_front();
    work();
    if (weakSelf.expired()) return;
  }
}

void KRVCollectionViewModel::handChangesTo(KRVBatchUpdateTarget& collectionView) const {
  std::set<int> reloadedSections, deletedSections, insertedSections;
  std::vector<IndexPath> reloadedItems, deletedItems, insertedItems;
  std::vector<bool> sectionSurvives(countsAtBatchStart_.size(), false);
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const auto& section = *sections_[s];
    const int now = static_cast<int>(s);
    if (section.origin_ == KRVSectionModelObject::kNew) {
      insertedSections.insert(now);
      continue;
    }
    sectionSurvives[static_cast<std::size_t>(section.origin_)] = true;
    if (section.reloaded_) reloadedSections.insert(section.origin_);
    std::vector<bool> itemSurvives(static_cast<std::size_t>(countsAtBatchStart_[static_cast<std::size_t>(section.origin_)]),
                                   false);
    for (std::size_t i = 0; i < section.items_.size(); ++i) {
      const int origin = section.itemOrigins_[i];
      if (origin == KRVSectionModelObject::kNew) {
        insertedItems.push_back({now, static_cast<int>(i)});
        continue;
      }
      itemSurvives[static_cast<std::size_t>(origin)] = true;
      if (section.itemReloaded_[i]) reloadedItems.push_back({section.origin_, origin});
    }
    for (std::size_t i = 0; i < itemSurvives.size(); ++i)
      if (!itemSurvives[i]) deletedItems.push_back({section.origin_, static_cast<int>(i)});
  }
  for (std::size_t s = 0; s < sectionSurvives.size(); ++s)
    if (!sectionSurvives[s]) deletedSections.insert(static_cast<int>(s));

  // The fixed order: sections reloaded, deleted, inserted; then items the same way.
  collectionView.reloadSections(reloadedSections);
  collectionView.deleteSections(deletedSections);
  collectionView.insertSections(insertedSections);
  collectionView.reloadItemsAtIndexPaths(reloadedItems);
  collectionView.deleteItemsAtIndexPaths(deletedItems);
  collectionView.insertItemsAtIndexPaths(insertedItems);
}
