// The account selector: making it, its life cycle, the owner's operations and the collection hooks.
#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"

#include "SSOAuth/Interface/SSOCloseBarButtonItem.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/SSOConfiguration.h"
#include "platform/base/application.h"
#include "platform/base/assert.h"
#include "platform/ui/collection/collection_view_layout.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

using platform::ui::IndexPath;

// Holds the setup common to every make function and requires a service. The short app name is read
// from the service configuration once, here, and can later be replaced with setShortAppName.
std::shared_ptr<SSOAccountSelectorViewController> SSOAccountSelectorViewController::makeBase(
    std::shared_ptr<SSOService> service, bool requiresSignIn, Identity signedInIdentity,
    std::weak_ptr<SSOAccountSelectorDelegate> delegate) {
  PLATFORM_ASSERT(service != nullptr, "The account selector needs a sign-in service.");
  auto selector = std::make_shared<SSOAccountSelectorViewController>();
  selector->service_ = std::move(service);
  selector->requiresSignIn_ = requiresSignIn;
  selector->signedInIdentity_ = std::move(signedInIdentity);
  selector->delegate_ = std::move(delegate);
  selector->shortAppName_ = selector->service_->configuration()->shortAppName();
  return selector;
}

std::shared_ptr<SSOAccountSelectorViewController> SSOAccountSelectorViewController::make(
    std::shared_ptr<SSOService> service, bool showsCancelButton, bool shouldAutoRotate, Orientations supportedOrientations,
    bool requiresSignIn, std::optional<std::string> accountsHeaderTitle, Identity signedInIdentity,
    std::weak_ptr<SSOAccountSelectorDelegate> delegate) {
  auto selector = makeBase(std::move(service), requiresSignIn, std::move(signedInIdentity), std::move(delegate));
  selector->showsCancelButton_ = showsCancelButton;
  selector->shouldAutorotateValue_ = shouldAutoRotate;
  selector->supportedOrientations_ = supportedOrientations;
  selector->accountsHeaderTitle_ = std::move(accountsHeaderTitle);
  // The pushed appearance also sets the title and the cancel, rotation and orientation options.
  selector->appearance_ = kSSOAccountSelectorAppearanceNavigation;
  selector->setTitle(SSOLocalizedString(SSOStringIDSelect));
  return selector;
}

std::shared_ptr<SSOAccountSelectorViewController> SSOAccountSelectorViewController::make(
    std::shared_ptr<SSOService> service, bool requiresSignIn, Identity signedInIdentity,
    std::weak_ptr<SSOAccountSelectorDelegate> delegate) {
  auto selector = makeBase(std::move(service), requiresSignIn, std::move(signedInIdentity), std::move(delegate));
  // The sheet keeps the defaults: no cancel item, no title, autorotation off and no orientations.
  selector->appearance_ = kSSOAccountSelectorAppearanceBottomSheet;
  return selector;
}

std::shared_ptr<SSOAccountSelectorViewController> SSOAccountSelectorViewController::makeForMultipleSelection(
    std::shared_ptr<SSOService> service, bool shouldAutoRotate, Orientations supportedOrientations, bool requiresSignIn,
    std::optional<std::string> accountsHeaderTitle, const Identities& selectedIdentities,
    std::weak_ptr<SSOAccountSelectorDelegate> delegate) {
  // The fallback header is built before the service is moved into make. A missing or empty title
  // becomes the formatted header with the short app name, or with an empty string.
  if (!accountsHeaderTitle || accountsHeaderTitle->empty())
    accountsHeaderTitle = SSOLocalizedFormat(SSOStringIDAccountMultipleSelectionHeader,
                                             service ? service->configuration()->shortAppName().value_or("") : "");
  // Multiple selection always shows the close item and starts with no chosen account.
  auto selector = make(std::move(service), true, shouldAutoRotate, supportedOrientations, requiresSignIn,
                       std::move(accountsHeaderTitle), nullptr, std::move(delegate));
  selector->supportsMultipleSelection_ = true;
  selector->selectedIdentities_ = selectedIdentities;
  // oldIdentities_ keeps the starting selection. close hands it to the owner together with the
  // current selection.
  selector->oldIdentities_ = selectedIdentities;
  selector->setTitle(SSOLocalizedString(SSOStringIDMultipleSelectionTitle));
  return selector;
}

SSOAccountSelectorViewController::~SSOAccountSelectorViewController() {
  // Unregisters the two observers added in viewDidLoad.
  for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// Requires that the selector is owned by a shared_ptr, which the make functions provide.
std::shared_ptr<SSOAccountSelectorViewController> SSOAccountSelectorViewController::self() {
  return std::static_pointer_cast<SSOAccountSelectorViewController>(sharedFromThis());
}

std::weak_ptr<SSOAccountSelectorViewController> SSOAccountSelectorViewController::weakSelf() { return self(); }

// --- Life cycle ------------------------------------------------------------------------------------

void SSOAccountSelectorViewController::viewDidLoad() {
  KRVCollectionViewController::viewDidLoad();
  refreshProfiles();
  if (appearance_ == kSSOAccountSelectorAppearanceNavigation)
    collectionView()->styleController()->setCellStyle(KRVCollectionViewCellStyleGrouped);
  const auto& item = navigationItem();
  // The back button is hidden when the close item stands in its place.
  item->setHidesBackButton(showsCancelButton_);
  const auto weak = weakSelf();
  if (showsCancelButton_) {
    item->setLeftBarButtonItem(SSOMakeCloseBarButtonItem(weak, [weak] {
      if (auto selector = weak.lock()) selector->close();
    }));
  }
  // The button reads as the edit string in multiple selection and as the manage string otherwise.
  // Either way it toggles remove mode.
  manageButton_ = platform::ui::BarButtonItem::withTitle(
      SSOLocalizedString(supportsMultipleSelection_ ? SSOStringIDButtonEdit : SSOStringIDButtonManage),
      platform::ui::BarButtonItemStyle::Plain, weak, [weak](const std::shared_ptr<platform::ui::BarButtonItem>&) {
        if (auto selector = weak.lock()) selector->toggleRemove();
      });
  // Runs after manageButton_ exists, since the bar state is built from it.
  updateHeaderBarState();

  auto& center = platform::NotificationCenter::defaultCenter();
  // Captures the selector weakly so the observers do not keep it alive. The tokens are kept in
  // observers_ for the destructor.
  const auto refresh = [weak](const platform::Notification&) {
    if (auto selector = weak.lock()) selector->refreshProfiles();
  };
  observers_.push_back(center.addObserver(kSSOAuthIdentityListDidChange, nullptr, nullptr, refresh));
  observers_.push_back(center.addObserver(platform::kApplicationWillEnterForegroundNotification, nullptr, nullptr, refresh));
}

void SSOAccountSelectorViewController::viewWillAppear(bool animated) {
  KRVCollectionViewController::viewWillAppear(animated);
  // Cleared on each appearance, so a dismissal started by dismissThen is marked only for the
  // showing in which it happened.
  externallyTriggeredDismissal_ = false;
}

void SSOAccountSelectorViewController::viewWillDisappear(bool animated) {
  // Only a real departure (a dismissal or a pop), not being covered by another screen, cancels a
  // pending removal and reports the chosen account. Multiple selection reports its selection
  // through close instead.
  if (isBeingDismissed() || isMovingFromParentViewController()) {
    const auto keep = self();  // the owner's answers may release the selector
    if (identityPendingRemoval_) removeIdentityDidCancel();
    if (!supportsMultipleSelection_)
      if (auto delegate = delegate_.lock()) delegate->accountSelectorWillDismissWithSelectedIdentity(*this, signedInIdentity_);
  }
  KRVCollectionViewController::viewWillDisappear(animated);
}

void SSOAccountSelectorViewController::viewDidLayoutSubviews() {
  KRVCollectionViewController::viewDidLayoutSubviews();
  if (appearance_ != kSSOAccountSelectorAppearanceBottomSheet) return;
  // The sheet follows the announced size; the rows' height is known once the list has a width.
  const auto size = preferredContentSize();
  // The preferred size is set only when the computed content size differs from the stored one.
  if (size != KRVCollectionViewController::preferredContentSize()) ViewController::setPreferredContentSize(size);
}

// --- The owner's operations ------------------------------------------------------------------------

void SSOAccountSelectorViewController::updateSignedInIdentity(Identity identity, bool) {
  signedInIdentity_ = std::move(identity);
  // Before the collection view loads, only the identity is stored. The rows are built from it when
  // the view loads.
  if (!isCollectionViewLoaded()) return;
  // The rows read the chosen account when they are built.
  if (isViewLoaded()) updateModel();
}

void SSOAccountSelectorViewController::addAndSelectIdentity(const Identity& identity) {
  // Appends without checking for duplicates, then reloads the rows.
  selectedIdentities_.push_back(identity);
  refreshProfiles();
}

bool SSOAccountSelectorViewController::canSelectIdentityForRow(std::int64_t row) const {
  // Negative rows and rows past the end return false; with three accounts, row 3 returns false.
  if (row < 0 || static_cast<std::size_t>(row) >= orderedIdentities_.size()) return false;
  return orderedIdentities_[static_cast<std::size_t>(row)]->canSelect();
}

SSOAccountSelectorViewController::Identity SSOAccountSelectorViewController::identityForIndexPath(IndexPath indexPath) const {
  // Any section other than 0, and any row beyond the accounts, yields null; with two accounts,
  // item 2 of section 0 gives null.
  if (indexPath.section != 0 || indexPath.item() < 0) return nullptr;
  const auto row = static_cast<std::size_t>(indexPath.item());
  return row < orderedIdentities_.size() ? orderedIdentities_[row] : nullptr;
}

void SSOAccountSelectorViewController::close() {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // With no owner alive nothing is sent. Multiple selection reports the starting and current
  // selections, and single selection reports a cancel with the current chosen account.
  if (supportsMultipleSelection_) {
    delegate->accountSelectorDidSwitchFromIdentities(*this, oldIdentities_, selectedIdentities_);
  } else {
    delegate->accountSelectorDidCancelWithIdentity(*this, signedInIdentity_);
  }
}

platform::ui::Size SSOAccountSelectorViewController::preferredContentSize() const {
  if (appearance_ != kSSOAccountSelectorAppearanceBottomSheet) return KRVCollectionViewController::preferredContentSize();
  // layout() is not const, hence the cast.
  auto* me = const_cast<SSOAccountSelectorViewController*>(this);
  // The sheet's size is the layout's full content size, so it grows and shrinks with the rows.
  return me->layout()->collectionViewContentSize();
}

// --- Collection hooks ------------------------------------------------------------------------------

std::optional<platform::ui::EdgeInsets> SSOAccountSelectorViewController::insetForSectionAtIndex(
    CollectionView& collectionView, Layout& layout, int section) {
  auto insets = KRVCollectionViewController::insetForSectionAtIndex(collectionView, layout, section)
                    .value_or(platform::ui::EdgeInsets{});
  // Only the first section's top inset changes: 8 in the sheet and 0 when pushed. Other sections
  // keep the base inset, or zero when the base gives none.
  if (section == 0) insets.top = appearance_ == kSSOAccountSelectorAppearanceBottomSheet ? 8 : 0;
  return insets;
}

std::optional<KRVCollectionViewCellDividerStyle> SSOAccountSelectorViewController::cellDividerStyleForSection(
    KRVCollectionView&, int section) {
  // The accounts in the sheet have no dividers. Every other section gets all dividers.
  if (section == 0 && appearance_ == kSSOAccountSelectorAppearanceBottomSheet) return KRVCollectionViewCellDividerStyleNone;
  return KRVCollectionViewCellDividerStyleAll;
}
