// The account manager: its list of accounts, the details pages it opens and the add-account flow.
#include "SSOAuth/Interface/SSOAccountManagerViewController.h"

#include <algorithm>

#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"
#include "SSOAuth/Interface/SSOAccountErrorDialog.h"
#include "SSOAuth/Interface/SSOAddAccountRow.h"
#include "SSOAuth/Interface/SSOCloseBarButtonItem.h"
#include "SSOAuth/Interface/SSOIdentityContentViewObject.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/SSOInvalidGrant.h"
#include "SSOAuth/SSOError.h"
#include "platform/base/application.h"
#include "platform/base/assert.h"
#include "platform/base/utf.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"
#include "uikit/UINavigation/ZANUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationController.h"

using platform::ui::IndexPath;

// Works one code point at a time, so a multi-byte letter is cased whole; "MANAGE  accounts"
// becomes "Manage  Accounts", with the double space copied unchanged.
std::string SSOCapitalizedString(std::string_view text) {
  std::string out;
  bool wordStart = true;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    // decodeUtf8 advances offset past the character, so the substring below holds exactly that
    // character's bytes.
    const char32_t codePoint = platform::decodeUtf8(text, offset);
    const std::string_view character = text.substr(start, offset - start);
    // White space is copied as it is and makes the next letter start a word.
    if (platform::isWhitespaceOrNewline(codePoint)) {
      out += character;
      wordStart = true;
      continue;
    }
    out += wordStart ? platform::uppercased(character) : platform::lowercased(character);
    wordStart = false;
  }
  return out;
}

std::shared_ptr<SSOAccountManagerViewController> SSOAccountManagerViewController::make(
    std::shared_ptr<SSOService> service, SSOAccountManagerExtensions extensions, bool showsCancelButton) {
  // Every later step calls through service_, so a null service is refused here rather than at the
  // first refresh.
  PLATFORM_ASSERT(service != nullptr, "The account manager needs a sign-in service.");
  auto manager = std::make_shared<SSOAccountManagerViewController>();
  manager->service_ = std::move(service);
  manager->extensions_ = std::move(extensions);
  manager->showsCancelButton_ = showsCancelButton;
  manager->setTitle(SSOCapitalizedString(SSOLocalizedString(SSOStringIDButtonManageAccounts)));
  // The list is built before the view loads, so make() returns a screen that already has its
  // model.
  manager->refreshProfiles();
  return manager;
}

SSOAccountManagerViewController::~SSOAccountManagerViewController() {
  // Drops the observers registered in viewDidLoad, so the notification center keeps no callbacks
  // for a destroyed screen.
  for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

std::shared_ptr<SSOAccountManagerViewController> SSOAccountManagerViewController::self() {
  return std::static_pointer_cast<SSOAccountManagerViewController>(sharedFromThis());
}

SSOAccountManagerViewController::ViewControllerPtr
SSOAccountManagerViewController::presentingViewControllerForInterfaceController(SSOInterfaceController&) {
  return self();
}

// --- Life cycle ------------------------------------------------------------------------------------

void SSOAccountManagerViewController::viewDidLoad() {
  KRVCollectionViewController::viewDidLoad();
  collectionView()->styleController()->setCellStyle(KRVCollectionViewCellStyleGrouped);
  navigationItem()->setHidesBackButton(showsCancelButton_);
  // The close item and the observers capture only a weak pointer, so they never keep the screen
  // alive.
  std::weak_ptr<SSOAccountManagerViewController> weak = self();
  if (showsCancelButton_) {
    navigationItem()->setLeftBarButtonItem(SSOMakeCloseBarButtonItem(weak, [weak] {
      if (auto manager = weak.lock()) manager->close();
    }));
  }
  auto& center = platform::NotificationCenter::defaultCenter();
  const auto refresh = [weak](const platform::Notification&) {
    if (auto manager = weak.lock()) manager->refreshProfiles();
  };
  // Both the identity-list change and the return to the foreground rebuild the whole list through
  // refreshProfiles.
  observers_.push_back(center.addObserver(kSSOAuthIdentityListDidChange, nullptr, nullptr, refresh));
  observers_.push_back(center.addObserver(platform::kApplicationWillEnterForegroundNotification, nullptr, nullptr, refresh));
}

void SSOAccountManagerViewController::close() { dismissViewController(true); }

// --- The list --------------------------------------------------------------------------------------

void SSOAccountManagerViewController::refreshProfiles() {
  // Rows are built in this order, so a row's item index is its identity's index here;
  // showAccountDetailsForIdentityAtIndexPath and refreshProfileForIdentity rely on that.
  orderedIdentities_ = service_->identitiesSortedForDisplay();
  const auto& source = service_->profileSource();
  std::weak_ptr<SSOAccountManagerViewController> weak = self();
  std::vector<KRVSectionedElement> elements;
  for (const auto& identity : orderedIdentities_) {
    identity->setCanSelect(true);
    auto row = SSOIdentityContentViewObject::objectWithIdentity(identity, source);
    row->setProfileImageCircular(true);
    row->setAccessibilityTraits(platform::ui::kAccessibilityTraitButton);
    elements.emplace_back(row);
    // Without a profile source the rows are still listed, but no profiles are fetched.
    if (!source) continue;
    source->fetchProfileForIdentity(identity, true,
                                    [weak, identity](std::shared_ptr<SSOIdentityPrivate>, SSOProfilePtr,
                                                     std::optional<platform::Error> error) {
                                      auto manager = weak.lock();
                                      // An invalid-grant error leaves the row alone; any other
                                      // answer, an error included, redraws the row.
                                      if (!manager || (error && SSOIsInvalidGrantError(*error))) return;
                                      manager->refreshProfileForIdentity(identity);
                                    });
  }
  // The add-account row is always the last item of the section, which didSelectItemAtIndexPath
  // uses to tell it from an account.
  elements.emplace_back(SSOMakeAddAccountRow());
  setModel(std::make_shared<KRVCollectionViewModel>(elements, std::static_pointer_cast<KRVCollectionViewModelDelegate>(self())));
  // A view that has not loaded yet picks up the model when it loads, so only a loaded view needs a
  // reload.
  if (isCollectionViewLoaded()) collectionView()->reloadData();
}

void SSOAccountManagerViewController::refreshProfileForIdentity(const Identity& identity) {
  // std::find compares the pointers, so an identity object from a list that a later refresh
  // replaced is not found and nothing is redrawn.
  const auto found = std::find(orderedIdentities_.begin(), orderedIdentities_.end(), identity);
  if (found == orderedIdentities_.end() || !isCollectionViewLoaded()) return;
  const int row = static_cast<int>(found - orderedIdentities_.begin());
  auto& view = *collectionView();
  // The add-account row is excluded: with 3 accounts the section has 4 items, so only rows 0 to 2
  // are reloaded.
  if (view.numberOfSections() > 0 && row < view.numberOfItemsInSection(0) - 1)
    view.reloadItemsAtIndexPaths({IndexPath::forItem(row, 0)});
}

std::optional<platform::ui::EdgeInsets> SSOAccountManagerViewController::insetForSectionAtIndex(
    CollectionView& collectionView, Layout& layout, int section) {
  auto insets = KRVCollectionViewController::insetForSectionAtIndex(collectionView, layout, section)
                    .value_or(platform::ui::EdgeInsets{});
  // Only section 0 loses its top inset; the other insets keep the base class's values, or zero
  // when it gives none.
  if (section == 0) insets.top = 0;
  return insets;
}

std::optional<KRVCollectionViewCellDividerStyle> SSOAccountManagerViewController::cellDividerStyleForSection(
    KRVCollectionView&, int) {
  return KRVCollectionViewCellDividerStyleInsetsLeading;
}

// --- Taps ------------------------------------------------------------------------------------------

void SSOAccountManagerViewController::didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) {
  KRVCollectionViewController::didSelectItemAtIndexPath(collectionView, indexPath);
  const auto& model = this->model();
  // Taps outside the model's sections, or with no model at all, do nothing.
  if (!model || indexPath.section < 0 || indexPath.section >= model->numberOfSections()) return;
  // The last item is the add-account row; any other item is an account.
  if (indexPath.item() == model->numberOfItemsInSection(indexPath.section) - 1) {
    addAccount();
  } else {
    showAccountDetailsForIdentityAtIndexPath(indexPath);
  }
}

void SSOAccountManagerViewController::showAccountDetailsForIdentityAtIndexPath(IndexPath indexPath) {
  // Checks the row against the current list, so a tap on a row that a refresh removed opens
  // nothing.
  if (indexPath.section != 0 || indexPath.item() < 0 ||
      static_cast<std::size_t>(indexPath.item()) >= orderedIdentities_.size())
    return;
  auto page = SSOAccountDetailsViewController::make(service_, orderedIdentities_[static_cast<std::size_t>(indexPath.item())],
                                                    extensions_);
  // Prefers the kit's navigation container, then the platform navigation controller; with neither,
  // no page is shown.
  if (auto container = zan_navigationController(*this)) {
    container->pushViewController(page, true);
  } else if (auto navigation = navigationController()) {
    navigation->pushViewController(page, true);
  }
}

// --- Adding and errors -----------------------------------------------------------------------------

void SSOAccountManagerViewController::addAccount() {
  // The screen is passed as the interface controller's delegate, so the add-account flow is
  // presented from here.
  auto flows = flowsFactory_(service_, std::static_pointer_cast<SSOInterfaceControllerDelegate>(self()));
  // A factory that yields no flows makes the tap do nothing.
  if (!flows) return;
  std::weak_ptr<SSOAccountManagerViewController> weak = self();
  // A new account shows up through the identity-list change.
  flows->startAddAccountShowingCancelButton(true, [weak](Identity, std::optional<platform::Error> error) {
    auto manager = weak.lock();
    // Success, a cancel, or a screen already gone shows no dialog.
    if (!manager || !error || SSOError::isCanceledError(*error)) return;
    manager->showAlertViewForError(error, SSOStringIDErrorUnableToAddAccount);
  });
}

void SSOAccountManagerViewController::showAlertViewForError(const std::optional<platform::Error>& error,
                                                            std::int32_t stringID) {
  if (!error) return;
  SSOMakeErrorDialog(*error, stringID)->show();
}
