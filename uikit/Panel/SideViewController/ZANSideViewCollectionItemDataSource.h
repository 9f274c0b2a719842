// The side view's item list: the host's menu sections and items as its item data source answers
// them, each section under a header with its title (48 high) or its divider alone (8 high), each
// row as high as the item's layout source says.
//
// Main thread only.
#pragma once

#include <memory>

#include "uikit/Panel/SideView/ZANSideViewSection.h"
#include "uikit/Panel/SideViewController/ZANSideViewCollectionDataSource.h"

class ZANSideViewCollectionItemDataSource : public ZANSideViewCollectionDataSource {
 public:
  explicit ZANSideViewCollectionItemDataSource(std::weak_ptr<ZANSideViewController> controller)
      : ZANSideViewCollectionDataSource(std::move(controller)) {}

  void registerClassesForCollectionView(platform::ui::CollectionView& collectionView) override;

  int numberOfSectionsInCollectionView(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                                           platform::ui::IndexPath indexPath) override;
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView& collectionView, const std::string& kind, platform::ui::IndexPath indexPath) override;

  // Selecting tells the delegate it selected, then that it tapped; deselecting that it tapped.
  void didSelectItemAtIndexPath(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  void didDeselectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                  platform::ui::IndexPath indexPath) override;

  std::optional<platform::ui::Size> sizeForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                           platform::ui::CollectionViewLayout& layout,
                                                           platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::Size> referenceSizeForHeaderInSection(platform::ui::CollectionView& collectionView,
                                                                    platform::ui::CollectionViewLayout& layout,
                                                                    int section) override;

 private:
  std::shared_ptr<ZANSideViewSectionProtocol> section(ZANSideViewController& controller, int index) const;
};
