// What a collection model's batch update talks to: a batch with a completion and the six kinds of
// change. A collection view is one (through KRVCollectionViewBatchTarget); tests put a recorder in
// its place to see the calls in their order.
//
// Main thread only.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "platform/ui/collection/collection_view.h"

class KRVBatchUpdateTarget {
 public:
  using IndexPath = platform::ui::IndexPath;
  virtual ~KRVBatchUpdateTarget() = default;
  virtual void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion) = 0;
  virtual void reloadSections(const std::set<int>& sections) = 0;
  virtual void deleteSections(const std::set<int>& sections) = 0;
  virtual void insertSections(const std::set<int>& sections) = 0;
  virtual void reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) = 0;
  virtual void deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths) = 0;
  virtual void insertItemsAtIndexPaths(const std::vector<IndexPath>& paths) = 0;
};

// A collection view as a batch target.
class KRVCollectionViewBatchTarget final : public KRVBatchUpdateTarget {
 public:
  explicit KRVCollectionViewBatchTarget(platform::ui::CollectionView& view) : view_(view) {}
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) override {
    view_.performBatchUpdates(updates, std::move(completion));
  }
  void reloadSections(const std::set<int>& sections) override { view_.reloadSections(sections); }
  void deleteSections(const std::set<int>& sections) override { view_.deleteSections(sections); }
  void insertSections(const std::set<int>& sections) override { view_.insertSections(sections); }
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) override { view_.reloadItemsAtIndexPaths(paths); }
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths) override { view_.deleteItemsAtIndexPaths(paths); }
  void insertItemsAtIndexPaths(const std::vector<IndexPath>& paths) override { view_.insertItemsAtIndexPaths(paths); }

 private:
  platform::ui::CollectionView& view_;
};
