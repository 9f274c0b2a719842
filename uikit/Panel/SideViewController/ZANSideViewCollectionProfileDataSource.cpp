// The side view's profile list.
#include "uikit/Panel/SideViewController/ZANSideViewCollectionProfileDataSource.h"

#include <algorithm>

#include "uikit/Panel/SideView/ZANSideViewItemSectionHeaderView.h"
#include "uikit/Panel/SideView/ZANSideViewProfileCell.h"
#include "uikit/Panel/SideViewContent/ZANSideViewTextCell.h"
#include "uikit/Panel/SideViewController/ZANSideViewController.h"
#include "uikit/Panel/ZANResourcesPanel.h"

using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::Size;

namespace {
// Every section in this list has an untitled 8-point header.
constexpr double kHeaderHeight = 8;
// Every row is 56 high, except the selected profile's row, which is 0.
constexpr double kRowHeight = 56;
}  // namespace

// Registers both cell kinds this list mixes, profile rows and action rows, along with the header
// view.
void ZANSideViewCollectionProfileDataSource::registerClassesForCollectionView(CollectionView& collectionView) {
  collectionView.registerCellClass(kZANSideViewProfileCellReuseIdentifier, [] { return ZANSideViewProfileCell::make(); });
  collectionView.registerCellClass(kZANSideViewTextCellReuseIdentifier, [] { return ZANSideViewTextCell::make(); });
  collectionView.registerSupplementaryViewClass(platform::ui::kCollectionElementKindSectionHeader,
                                                kZANSideViewItemSectionHeaderReuseIdentifier,
                                                [] { return ZANSideViewItemSectionHeaderView::make(); });
}

// The controller answers as its own container when asked for the profile count.
std::int64_t ZANSideViewCollectionProfileDataSource::profileCount(ZANSideViewController& controller) {
  return controller.numberOfProfilesInSideViewContainer(controller);
}

int ZANSideViewCollectionProfileDataSource::numberOfSectionsInCollectionView(CollectionView&) {
  auto controller = sideViewController();
  if (!controller) return 0;
  // A second section exists only when there are actions that do not group with the profiles.
  return controller->actionsForSection(1).empty() ? 1 : 2;
}

int ZANSideViewCollectionProfileDataSource::numberOfItemsInSection(CollectionView&, int section) {
  auto controller = sideViewController();
  if (!controller) return 0;
  const auto actions = static_cast<std::int64_t>(controller->actionsForSection(section).size());
  // Section 0 holds the profiles followed by its own actions; for example, 3 profiles and 2
  // grouped actions make 5 rows. Section 1 holds only its actions.
  return static_cast<int>(section == 0 ? profileCount(*controller) + actions : actions);
}

std::shared_ptr<platform::ui::CollectionViewCell> ZANSideViewCollectionProfileDataSource::cellForItemAtIndexPath(
    CollectionView& collectionView, IndexPath indexPath) {
  auto controller = sideViewController();
  // Profiles count only in section 0, so every row in section 1 is an action row.
  const std::int64_t profiles = controller && indexPath.section == 0 ? profileCount(*controller) : 0;
  if (indexPath.row < profiles) {
    auto cell = std::static_pointer_cast<ZANSideViewProfileCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(kZANSideViewProfileCellReuseIdentifier, indexPath));
    auto profile = controller->sideViewContainer(*controller, indexPath.row);
    // With no profile for the row, the cell is returned as dequeued.
    if (!profile) return cell;
    cell->setProfileImage(profile->sideViewProfileImage());
    auto email = profile->sideViewProfileEmail();
    // Shows the email, or the display name when the email is missing or empty.
    cell->setEmail(email && !email->empty() ? email : profile->sideViewProfileDisplayName());
    return cell;
  }

  auto cell = std::static_pointer_cast<ZANSideViewTextCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(kZANSideViewTextCellReuseIdentifier, indexPath));
  if (!controller) return cell;
  const auto actions = controller->actionsForSection(indexPath.section);
  // For example, row 4 with 3 profiles in front of it maps to action 1.
  const auto index = static_cast<std::size_t>(indexPath.row - profiles);
  if (index >= actions.size()) return cell;
  // A null entry in the actions stands for the built-in manage-accounts row, with its own title,
  // gear picture and accessibility identifier. A host action clears the identifier so that a
  // reused cell does not keep it.
  if (const auto& action = actions[index]) {
    cell->setTitle(action->title());
    cell->setImage(action->image());
    cell->setAccessibilityIdentifier(std::nullopt);
  } else {
    cell->setTitle(ZANResourcesPanel::panelManageProfilesString());
    cell->setImage(ZANResourcesPanel::manageProfilesGear());
    cell->setAccessibilityIdentifier(kZANSidePanelManageAccountsButtonAccessibilityIdentifier);
  }
  return cell;
}

std::shared_ptr<platform::ui::CollectionReusableView> ZANSideViewCollectionProfileDataSource::viewForSupplementaryElementOfKind(
    CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
  if (kind != platform::ui::kCollectionElementKindSectionHeader) return nullptr;
  auto header = std::static_pointer_cast<ZANSideViewItemSectionHeaderView>(collectionView.dequeueReusableSupplementaryViewOfKind(
      kind, kZANSideViewItemSectionHeaderReuseIdentifier, indexPath));
  // Every header is left untitled, so it shows only the 8-point divider.
  header->setTitle(std::nullopt);
  return header;
}

void ZANSideViewCollectionProfileDataSource::didSelectItemAtIndexPath(CollectionView& collectionView,
                                                                      IndexPath indexPath) {
  // The row is deselected at once with animation, so a tapped row does not stay selected.
  collectionView.deselectItemAtIndexPath(indexPath, true);
  auto controller = sideViewController();
  if (!controller) return;
  const std::int64_t profiles = indexPath.section == 0 ? profileCount(*controller) : 0;
  if (indexPath.row < profiles) {
    // A profile row starts the switch to that profile, and no delegate call is made for it.
    controller->beginSwitchToProfileAtIndex(indexPath.row, true);
    return;
  }
  const auto actions = controller->actionsForSection(indexPath.section);
  const auto index = static_cast<std::size_t>(indexPath.row - profiles);
  auto delegate = controller->delegate().lock();
  // Nothing happens for a row past the end of the actions or when there is no delegate.
  if (index >= actions.size() || !delegate) return;
  if (const auto& action = actions[index]) {
    // The action's type goes to the delegate unchanged; a null entry opens the manage-profiles
    // view instead.
    if (delegate->respondsToPerformAction()) delegate->sideViewControllerPerformAction(*controller, action->type());
  } else if (delegate->respondsToShowManageProfilesView()) {
    delegate->sideViewControllerShowManageProfilesView(*controller);
  }
}

std::optional<Size> ZANSideViewCollectionProfileDataSource::sizeForItemAtIndexPath(CollectionView& collectionView,
                                                                                   platform::ui::CollectionViewLayout&,
                                                                                   IndexPath indexPath) {
  const double width = collectionView.bounds().size.width;
  auto controller = sideViewController();
  if (controller && indexPath.section == 0 && indexPath.row < profileCount(*controller)) {
    // The selected profile shows in the carousel: its row takes no room.
    const auto& selected = controller->selectedProfile();
    auto profile = controller->sideViewContainer(*controller, indexPath.row);
    const auto selectedID = selected ? selected->sideViewProfileID() : std::nullopt;
    const auto rowID = profile ? profile->sideViewProfileID() : std::nullopt;
    if (selectedID && rowID && *selectedID == *rowID) return Size{width, 0};
  }
  return Size{width, kRowHeight};
}

std::optional<Size> ZANSideViewCollectionProfileDataSource::referenceSizeForHeaderInSection(
    CollectionView& collectionView, platform::ui::CollectionViewLayout&, int) {
  // Every section gets the same 8-point header, whatever its index.
  return Size{collectionView.bounds().size.width, kHeaderHeight};
}
