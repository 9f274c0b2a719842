// The side view's profile list: in section 0 one row per profile (avatar and e-mail address; the
// selected profile's row has no height), then the actions grouped with the profiles (or the
// manage-profiles row); a second section holds the other actions. Each section opens with an
// 8-point header that shows only its divider.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "uikit/Panel/SideViewController/ZANSideViewCollectionDataSource.h"

inline constexpr const char* kZANSideViewTextCellReuseIdentifier = "ZANTextCellReuseID";
inline constexpr const char* kZANSidePanelManageAccountsButtonAccessibilityIdentifier =
    "ZANSidePanelManageAccountsButtonAccessibilityIdentifier";

class ZANSideViewCollectionProfileDataSource : public ZANSideViewCollectionDataSource {
 public:
  explicit ZANSideViewCollectionProfileDataSource(std::weak_ptr<ZANSideViewController> controller)
      : ZANSideViewCollectionDataSource(std::move(controller)) {}

  void registerClassesForCollectionView(platform::ui::CollectionView& collectionView) override;

  // Two sections when some action does not group with the profiles, else one.
  int numberOfSectionsInCollectionView(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                                           platform::ui::IndexPath indexPath) override;
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView& collectionView, const std::string& kind, platform::ui::IndexPath indexPath) override;

  // A profile row switches to that profile; an action row hands its action to the host.
  void didSelectItemAtIndexPath(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;

  // Headers 8 high, rows 56, the selected profile's row 0; all as wide as the list.
  std::optional<platform::ui::Size> sizeForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                           platform::ui::CollectionViewLayout& layout,
                                                           platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::Size> referenceSizeForHeaderInSection(platform::ui::CollectionView& collectionView,
                                                                    platform::ui::CollectionViewLayout& layout,
                                                                    int section) override;

 private:
  // The number of profiles rows of section 0 stand for (never negative).
  static std::int64_t profileCount(ZANSideViewController& controller);
};
