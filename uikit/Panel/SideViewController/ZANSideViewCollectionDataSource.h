// The side view controller's answers to its list, one object per mode: the profile list (profiles
// and account actions) and the item list (the host's menu). The controller is the collection view's
// data source and delegate and passes every question to the object of its current mode.
//
// This base is abstract: a subclass registers its cells and answers the counts and the cells. What
// it leaves unanswered counts as nothing: no sections, no header, nothing on a tap, zero sizes.
//
// Main thread only. Each holds its controller weakly; with the controller gone it answers nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/collection/collection_view.h"

class ZANSideViewController;

class ZANSideViewCollectionDataSource : public platform::ui::CollectionViewDataSource,
                                        public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  static std::shared_ptr<ZANSideViewCollectionDataSource> profileDataSourceWithSideViewController(
      const std::shared_ptr<ZANSideViewController>& controller);
  static std::shared_ptr<ZANSideViewCollectionDataSource> itemDataSourceWithSideViewController(
      const std::shared_ptr<ZANSideViewController>& controller);

  std::shared_ptr<ZANSideViewController> sideViewController() const { return sideViewController_.lock(); }

  // Registers the cells and header views this list dequeues.
  virtual void registerClassesForCollectionView(platform::ui::CollectionView& collectionView) = 0;

  int numberOfSectionsInCollectionView(platform::ui::CollectionView&) override { return 0; }
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override = 0;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                                           platform::ui::IndexPath indexPath) override = 0;
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView&, const std::string&, platform::ui::IndexPath) override {
    return nullptr;
  }
  std::optional<platform::ui::Size> sizeForItemAtIndexPath(platform::ui::CollectionView&,
                                                           platform::ui::CollectionViewLayout&,
                                                           platform::ui::IndexPath) override {
    return platform::ui::Size{};
  }
  std::optional<platform::ui::Size> referenceSizeForHeaderInSection(platform::ui::CollectionView&,
                                                                    platform::ui::CollectionViewLayout&, int) override {
    return platform::ui::Size{};
  }

 protected:
  explicit ZANSideViewCollectionDataSource(std::weak_ptr<ZANSideViewController> controller)
      : sideViewController_(std::move(controller)) {}

 private:
  std::weak_ptr<ZANSideViewController> sideViewController_;
};
