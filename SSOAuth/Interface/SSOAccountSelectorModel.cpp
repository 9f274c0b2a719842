// The account selector's list: the refresh of the accounts, the owner's filter, and the rows and
// sections built from them.
#include <algorithm>

#include "SSOAuth/Interface/SSOAccessibilityIdentifiers.h"
#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOActionContentView.h"
#include "SSOAuth/Interface/SSOAddAccountRow.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/SSOInvalidGrant.h"
#include "SSOAuth/Interface/SSOSingleAppSignOutContentView.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOResources.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVIcon.h"

using platform::ui::IndexPath;

namespace {

constexpr KRVIconType kSettingsIconType = 26;  // "ic_settings"

// A missing icon gives no image at all instead of an empty square.
std::optional<platform::ui::UiImage> squaredIcon(KRVIconType type) {
  auto icon = KRVIcon::imageWithType(type, KRVColorGroup::greyColors()->darkerColor());
  if (!icon) return std::nullopt;
  return SSOResources::iconInSquareFromIcon(*icon);
}

}  // namespace

// --- Refresh and filter ----------------------------------------------------------------------------

void SSOAccountSelectorViewController::refreshProfiles() {
  // The list is read again from the service on each refresh; an empty list ends remove mode, since
  // nothing is left to remove.
  orderedIdentities_ = service_->identitiesSortedForDisplay();
  if (orderedIdentities_.empty() && removing_) removing_ = false;
  updateHeaderBarState();
  updateModel();
  // When the configuration disables unfiltered identities, every account starts out unselectable
  // until the owner's filter answer says otherwise.
  const bool selectable = !service_->configuration()->disableUnfilteredIdentities();
  const auto& source = service_->profileSource();
  const auto weak = weakSelf();
  for (const auto& identity : orderedIdentities_) {
    identity->setCanSelect(selectable);
    auto cached = source ? source->cachedProfileForIdentity(identity) : nullptr;
    // A fresh cached profile is filtered at once. A stale or missing one is fetched when a profile
    // source exists; with no source, the account is filtered with no profile.
    if (cached && !source->isStaleProfile(cached)) {
      filterThroughClientWithIdentity(identity, cached);
      continue;
    }
    if (!source) {
      filterThroughClientWithIdentity(identity, nullptr);
      continue;
    }
    source->fetchProfileForIdentity(identity, false,
                                    [weak](std::shared_ptr<SSOIdentityPrivate> fetched, SSOProfilePtr profile,
                                           std::optional<platform::Error> error) {
                                      auto selector = weak.lock();
                                      // The fetch result is dropped when the selector is gone,
                                      // when no identity comes back, or on an invalid-grant error.
                                      // Other errors still reach the filter with whatever profile
                                      // arrived.
                                      if (!selector || !fetched || (error && SSOIsInvalidGrantError(*error))) return;
                                      selector->filterThroughClientWithIdentity(fetched, profile);
                                    });
  }
}

void SSOAccountSelectorViewController::filterThroughClientWithIdentity(const Identity& identity,
                                                                      const SSOProfilePtr& profile) {
  auto delegate = delegate_.lock();
  // With no owner, no filter is asked and each account keeps the selectability refresh gave it.
  if (!delegate) return;
  const auto weak = weakSelf();
  delegate->accountSelectorFilterIdentity(
      *this, identity, profile,
      [weak](std::shared_ptr<SSOIdentityPrivate> answered, std::int64_t verdict, std::optional<std::string>,
             std::optional<std::string> message) {
        auto selector = weak.lock();
        if (!selector || !answered) return;
        // Only the unselectable verdict blocks the account; an accept verdict, or any other number
        // such as 0, makes it selectable. The message replaces any earlier annotation, and no
        // message clears it.
        answered->setCanSelect(verdict != kSSOAccountFilterVerdictUnselectable);
        answered->setFilterAnnotation(std::move(message));
        selector->updateHeaderBarState();
        const auto& list = selector->orderedIdentities_;
        // std::find compares the shared pointers themselves, so only the same identity object that
        // is listed gets its row reloaded.
        const auto found = std::find(list.begin(), list.end(), answered);
        if (found == list.end() || !selector->isCollectionViewLoaded()) return;
        // Account rows come first in section 0 in list order, so the index in the list is the item
        // number: the third account reloads item 2 in section 0.
        const int row = static_cast<int>(found - list.begin());
        auto& view = *selector->collectionView();
        if (view.numberOfSections() > 0 && row < view.numberOfItemsInSection(0))
          view.reloadItemsAtIndexPaths({IndexPath::forItem(row, 0)});
      });
}

// --- Rows ------------------------------------------------------------------------------------------

std::shared_ptr<ZANContentViewObject> SSOAccountSelectorViewController::modelObjectForIdentity(const Identity& identity) {
  auto row = SSOAccountSelectorIdentityContentViewObject::objectWithIdentity(
      identity, service_->profileSource(), std::static_pointer_cast<SSOAccountSelectorIdentityContentViewDelegate>(self()));
  row->setAccessibilityTraits(platform::ui::kAccessibilityTraitButton);
  // No view shows the new row yet, so this only stores the current remove mode.
  row->setEditing(removing_);
  if (supportsMultipleSelection_) {
    row->setUsesSwitchForSelection(true);
    // Multiple selection matches by pointer against the chosen list; single selection checks the
    // one account that equals the signed-in identity, and with no one signed in, no row is
    // checked.
    row->setSelected(std::find(selectedIdentities_.begin(), selectedIdentities_.end(), identity) !=
                     selectedIdentities_.end());
  } else {
    row->setSelected(identity && signedInIdentity_ && identity->isEqual(signedInIdentity_));
  }
  return row;
}

std::shared_ptr<ZANContentViewObject> SSOAccountSelectorViewController::modelObjectForAddAccount() {
  return SSOMakeAddAccountRow();
}

std::shared_ptr<ZANContentViewObject> SSOAccountSelectorViewController::modelObjectForManageAccounts() {
  auto row = SSOActionContentViewObject::objectWithIcon(squaredIcon(kSettingsIconType),
                                                        SSOLocalizedString(SSOStringIDButtonManageAccounts));
  row->setAccessibilityIdentifier(std::string(kSSOAccessibilityIdentifierSignInManageButton));
  row->setAccessibilityLabel(SSOLocalizedString(SSOStringIDButtonManage));
  return row;
}

std::shared_ptr<ZANContentViewObject> SSOAccountSelectorViewController::modelObjectForSingleAppSignOut() {
  const std::string title = service_->configuration()->omitAppNameSingleAppSignOut()
                                ? SSOLocalizedString(SSOStringIDGuestModeButtonLabel)
                                : SSOLocalizedFormat(SSOStringIDGuestModeSubtitleFormat, shortAppName_.value_or(""));
  std::shared_ptr<ZANTextContentViewObject> row;
  // The navigation appearance uses one sign-out row type; every other appearance uses the
  // bottom-sheet type.
  if (appearance_ == kSSOAccountSelectorAppearanceNavigation) {
    row = ZANTextContentViewObject::objectWithTitle<SSOSingleAppSignOutContentViewObject>(title, {});
  } else {
    row = ZANTextContentViewObject::objectWithTitle<SSOSingleAppSignOutBottomSheetContentViewObject>(title, {});
  }
  row->setAccessibilityIdentifier(std::string(kSSOAccessibilityIdentifierSignOutButton));
  row->setAccessibilityTraits(platform::ui::kAccessibilityTraitButton);
  return row;
}

bool SSOAccountSelectorViewController::isManageButtonReplaced() const {
  // The bottom sheet always counts as replaced; the navigation appearance counts only when the
  // configuration enables the manage option.
  return service_->configuration()->enableManageOptionInAccountSelector() ||
         appearance_ == kSSOAccountSelectorAppearanceBottomSheet;
}

bool SSOAccountSelectorViewController::isManageRowShown() const {
  return isManageButtonReplaced() && !disableAccountManagement_;
}

std::vector<std::shared_ptr<SSOAccountSelectorIdentityContentViewObject>> SSOAccountSelectorViewController::accountRows()
    const {
  std::vector<std::shared_ptr<SSOAccountSelectorIdentityContentViewObject>> rows;
  const auto& model = this->model();
  // Only section 0 is read, and rows that are not account rows are skipped; a missing or empty
  // model gives an empty list.
  if (!model || model->numberOfSections() == 0) return rows;
  for (int item = 0; item < model->numberOfItemsInSection(0); ++item)
    if (auto row = std::dynamic_pointer_cast<SSOAccountSelectorIdentityContentViewObject>(
            model->itemAtIndexPath(IndexPath::forItem(item, 0))))
      rows.push_back(std::move(row));
  return rows;
}

void SSOAccountSelectorViewController::readActionRowPaths() {
  const auto& model = this->model();
  const auto find = [&](const std::shared_ptr<ZANContentViewObject>& object) -> std::optional<IndexPath> {
    if (!model || !object) return std::nullopt;
    // A missing model or row gives no path, and so does a row the model does not hold.
    return model->indexPathForItem(object);
  };
  addAccountIndexPath_ = find(addAccountObject_);
  manageAccountsIndexPath_ = find(manageAccountsObject_);
}

// --- The model -------------------------------------------------------------------------------------

void SSOAccountSelectorViewController::updateModel() {
  std::vector<KRVSectionedElement> elements;
  // Order: accounts, then in the bottom sheet an empty-string element, then the add row, the
  // manage row and, when sign-in is optional, another empty-string element followed by the
  // sign-out row.
  for (const auto& identity : orderedIdentities_) elements.emplace_back(modelObjectForIdentity(identity));
  const bool sheet = appearance_ == kSSOAccountSelectorAppearanceBottomSheet;
  addAccountObject_.reset();
  if (sheet) elements.emplace_back("");
  // The bottom sheet always offers the add row; the navigation appearance drops it in remove mode,
  // and its path then stays empty.
  if (sheet || !removing_) {
    addAccountObject_ = modelObjectForAddAccount();
    elements.emplace_back(addAccountObject_);
  }
  manageAccountsObject_.reset();
  if (isManageRowShown()) {
    manageAccountsObject_ = modelObjectForManageAccounts();
    elements.emplace_back(manageAccountsObject_);
  }
  if (!requiresSignIn_) {
    elements.emplace_back("");
    elements.emplace_back(modelObjectForSingleAppSignOut());
  }
  setModel(std::make_shared<KRVCollectionViewModel>(elements, std::static_pointer_cast<KRVCollectionViewModelDelegate>(self())));
  // The action rows' paths must be read from the model just set; reading them earlier would give
  // the old model's paths.
  readActionRowPaths();
  // Before the collection view loads, only the model is replaced.
  if (isCollectionViewLoaded()) collectionView()->reloadData();
}
