// The account side view: a view controller whose view shows, at the top, the sign-in header while
// nobody is signed in or the carousel of the host's profiles, and below it one list that shows
// either the host's menu items (item mode, 0) or the profiles with account actions (profile mode,
// 1). The carousel's chevron switches between the two; the list's rows slide in from above or
// below as it does. Put it in a panel view controller as its panel: hiding the panel returns it to
// the item list.
//
// The host feeds it through a profile data source and an item data source and hears about taps,
// profile switches and actions through its delegate (see ZANSideViewControllerDelegate.h for the
// switch's completion). While switching is disabled the carousel offers no other profile and the
// list stays in item mode.
//
// Main thread only. Make it with std::make_shared. It holds its data sources and delegate weakly
// and its host actions and selected profile strongly. Calls that need the list do nothing before
// the view is loaded; a selection asked for before then, or while the profile list shows, is made
// once the item list shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Panel/PanelController/ZANPanelViewController.h"
#include "uikit/Panel/SideView/ZANSideViewCarouselView.h"
#include "uikit/Panel/SideViewContent/ZANSideViewContentView.h"
#include "uikit/Panel/SideViewController/ZANSideViewAction.h"
#include "uikit/Panel/SideViewController/ZANSideViewCollectionDataSource.h"
#include "uikit/Panel/SideViewController/ZANSideViewControllerDelegate.h"
#include "uikit/Panel/SideViewController/ZANSideViewItemDataSource.h"
#include "uikit/Panel/SideViewController/ZANSideViewProfileContainerDelegate.h"

// The lists the side view shows.
using ZANSideViewMode = std::int64_t;
inline constexpr ZANSideViewMode ZANSideViewModeItems = 0;
inline constexpr ZANSideViewMode ZANSideViewModeProfiles = 1;

class ZANSideViewController : public platform::ui::ViewController,
                              public ZANSideViewContainer,
                              public ZANPanelViewControllerChild,
                              public ZANSideViewProfileDataSource,
                              public ZANSideViewCarouselViewDelegate,
                              public platform::ui::CollectionViewDataSource,
                              public platform::ui::CollectionViewDelegateFlowLayout,
                              public ZANSideViewProfileContainerDelegate {
 public:
  using Action = std::shared_ptr<ZANSideViewActionProtocol>;
  using Profile = std::shared_ptr<ZANSideViewProfileProtocol>;

  ZANSideViewController();
  ~ZANSideViewController() override;

  // --- Host-facing properties ----------------------------------------------------------------
  std::weak_ptr<ZANSideViewProfileDataSource> profileDataSource() const { return profileDataSource_; }
  void setProfileDataSource(std::weak_ptr<ZANSideViewProfileDataSource> source) { profileDataSource_ = std::move(source); }
  std::weak_ptr<ZANSideViewItemDataSource> itemDataSource() const { return itemDataSource_; }
  // Acts only on another object: then the selection state follows the new source.
  void setItemDataSource(std::weak_ptr<ZANSideViewItemDataSource> source);
  std::weak_ptr<ZANSideViewControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ZANSideViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  bool disableAccountSwitching() const { return disableAccountSwitching_; }
  // On: the carousel offers no other profile (its mode 2) and the list returns to the items. Off:
  // the carousel follows the list's mode again.
  void setDisableAccountSwitching(bool disable);

  // Absent (the default) is not the same as empty: with actions set and a delegate that answers
  // sideViewControllerPerformAction, the actions replace the manage-profiles row.
  const std::optional<std::vector<Action>>& supportedActions() const { return supportedActions_; }
  void setSupportedActions(std::optional<std::vector<Action>> actions) { supportedActions_ = std::move(actions); }

  const Profile& selectedProfile() const { return selectedProfile_; }
  // Stores it, shows it in the carousel (or the sign-in header when null) and returns to the items.
  void setSelectedProfile(Profile profile);

  // The sign-in header's colours (null: brand blue); read when the view is made.
  const std::shared_ptr<const KRVColorGroup>& colorGroup() const { return colorGroup_; }
  void setColorGroup(std::shared_ptr<const KRVColorGroup> group) { colorGroup_ = std::move(group); }

  // --- Operations ----------------------------------------------------------------------------
  // Selects an item row (animated, without scrolling) now in item mode, else once the item list
  // shows. A row past the item list's end is ignored.
  void selectItemAtIndexPath(platform::ui::IndexPath indexPath);
  void deselectItemAtIndexPath(platform::ui::IndexPath indexPath);
  // Item mode only: reads the items again, then the profiles of the carousel.
  void reloadItemData();
  // Item mode only: centres the row vertically.
  void scrollToItemAtIndexPath(platform::ui::IndexPath indexPath, bool animated);
  // Mode 0 or 1 (anything else is a programming error); refused while switching is disabled, and
  // before the view is loaded.
  void switchToViewMode(ZANSideViewMode mode);
  ZANSideViewMode viewMode() const { return viewMode_; }

  // The content view, once loaded.
  std::shared_ptr<ZANSideViewContentView> contentView() const;

  // --- For the list's answers ----------------------------------------------------------------
  // The actions of a profile-list section: with host actions and a delegate that performs them,
  // those that group with the profiles (section 0) or the others (section 1); otherwise, in
  // section 0, a null entry for the manage-profiles row when the delegate answers it.
  std::vector<Action> actionsForSection(std::int64_t section) const;
  // Asks the host to switch to the profile at `index` (nothing when it is already the selected
  // object); `notifyDelegateFinished` adds sideViewControllerDidFinishSwitchingProfile.
  void beginSwitchToProfileAtIndex(std::int64_t index, bool notifyDelegateFinished);
  // The collection sources of the two modes (made on first use).
  const std::shared_ptr<ZANSideViewCollectionDataSource>& collectionSourceForMode(ZANSideViewMode mode);

  // --- View controller -----------------------------------------------------------------------
  void loadView() override;
  void viewDidAppear(bool animated) override;

  // --- Answers to the carousel (it reads the host's profiles through the controller) ----------
  std::int64_t numberOfProfilesInSideViewContainer(ZANSideViewContainer& container) override;
  Profile sideViewContainer(ZANSideViewContainer& container, std::int64_t profileAtIndex) override;
  bool respondsToWillChangeViewMode() const override { return true; }
  void carouselViewWillChangeViewMode(ZANSideViewCarouselView& carousel, std::int64_t mode) override;
  bool respondsToDidSelectProfile() const override { return true; }
  void carouselViewDidSelectProfile(ZANSideViewCarouselView& carousel, const Profile& profile,
                                    std::int64_t atIndex) override;
  bool respondsToDidFinishSelectingProfile() const override { return true; }
  void carouselViewDidFinishSelectingProfile(ZANSideViewCarouselView& carousel) override;

  // --- The host's profile changes ------------------------------------------------------------
  void numberOfProfilesChangedForProfileDataSource(ZANSideViewProfileDataSource& dataSource) override;
  void profileDataSourceDidChangeProfile(ZANSideViewProfileDataSource& dataSource, const Profile& profile,
                                         std::int64_t atIndex) override;

  // --- Panel child: hiding the panel returns to the items ------------------------------------
  bool respondsToDidHidePanelViewController() const override { return true; }
  void panelViewControllerDidHidePanelViewController(ZANPanelViewController& panel,
                                                     const std::shared_ptr<platform::ui::ViewController>&) override;

  // --- The list's questions, passed to the collection source of the current mode --------------
  int numberOfSectionsInCollectionView(platform::ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<platform::ui::CollectionViewCell> cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                                           platform::ui::IndexPath indexPath) override;
  std::shared_ptr<platform::ui::CollectionReusableView> viewForSupplementaryElementOfKind(
      platform::ui::CollectionView& collectionView, const std::string& kind, platform::ui::IndexPath indexPath) override;
  void didSelectItemAtIndexPath(platform::ui::CollectionView& collectionView, platform::ui::IndexPath indexPath) override;
  void didDeselectItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                  platform::ui::IndexPath indexPath) override;
  std::optional<platform::ui::Size> referenceSizeForHeaderInSection(platform::ui::CollectionView& collectionView,
                                                                    platform::ui::CollectionViewLayout& layout,
                                                                    int section) override;
  std::optional<platform::ui::Size> sizeForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                           platform::ui::CollectionViewLayout& layout,
                                                           platform::ui::IndexPath indexPath) override;

 private:
  // The carousel's view modes.
  static constexpr std::int64_t kCarouselModeNormal = 0;
  static constexpr std::int64_t kCarouselModeProfileList = 1;
  static constexpr std::int64_t kCarouselModeSwitchingDisabled = 2;

  std::shared_ptr<ZANSideViewController> self();
  const std::shared_ptr<ZANSideViewCollectionDataSource>& currentSource() { return collectionSourceForMode(viewMode_); }
  // The carousel's mode for a list mode: 1 for the profiles, 0 for the items, 2 while switching
  // is disabled.
  std::int64_t carouselModeForViewMode(ZANSideViewMode mode) const;
  void performSwitchToViewMode(ZANSideViewMode mode);
  void updateContentViewDisplayOptions();
  void updateMultipleSelectionState();
  // The pending selection, made now when the item list shows (and dropped when out of range).
  void applyPendingSelection();
  bool isInItemListRange(platform::ui::IndexPath indexPath);
  void handleHeaderButtonTapped();
  void finishSwitchToProfile(const Profile& profile, bool switched, bool notifyDelegateFinished);
  // Whether the list holds as many sections as the current source now answers (else it reloads
  // whole, as a partial update would not add up).
  bool listSectionsMatchSource();

  std::weak_ptr<ZANSideViewProfileDataSource> profileDataSource_;
  std::weak_ptr<ZANSideViewItemDataSource> itemDataSource_;
  std::weak_ptr<ZANSideViewControllerDelegate> delegate_;
  bool disableAccountSwitching_ = false;
  std::optional<std::vector<Action>> supportedActions_;
  Profile selectedProfile_;
  std::shared_ptr<const KRVColorGroup> colorGroup_;

  ZANSideViewMode viewMode_ = ZANSideViewModeItems;
  std::shared_ptr<ZANSideViewCollectionDataSource> profileCollectionSource_;
  std::shared_ptr<ZANSideViewCollectionDataSource> itemCollectionSource_;
  std::optional<platform::ui::IndexPath> pendingSelectedIndexPath_;
  platform::ui::Point savedItemContentOffset_;
};
