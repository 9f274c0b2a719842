// The screen on which the user chooses among the accounts of the sign-in service: the accounts in
// display order (name, e-mail, picture, the owner's annotation), an add-account row, an optional
// manage-accounts row and, when the owner does not require sign-in, a row that signs out of this
// app only. Single selection marks the chosen account with a check mark and asks the owner to
// switch when another is tapped; multiple selection gives every account a switch and hands the
// selection back when the screen closes. The pushed appearance (0) also has a remove mode, whose
// removals are confirmed by an alert and run behind an activity shield; the bottom-sheet
// appearance (1) lists the add and manage rows in a section of their own.
//
// Layouts (sections): appearance 0 browsing: accounts, add, manage | sign-out; appearance 0 in
// remove mode: accounts, manage | sign-out; appearance 1: accounts | add, manage | sign-out. Empty
// sections do not exist, so the add-account and manage-accounts paths are read from the built
// model. The selector decides nothing itself: every choice goes to its owner.
//
// Main thread only. Made with the make functions; the owner is held weakly. The selector observes
// the identity-list change and the return to the foreground from loading until it is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/Interface/SSOAccountHeaderLabelView.h"
#include "SSOAuth/Interface/SSOAccountSelectorDelegate.h"
#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentViewObject.h"
#include "SSOAuth/Interface/SSOActivityShieldView.h"
#include "SSOAuth/SSOService.h"
#include "platform/base/notification_center.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "uikit/Dialogs/ZANModalSelector.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewController.h"
#include "uikit/UINavigation/ZANUIViewController.h"

class ZANModalView;

inline constexpr std::int64_t kSSOAccountSelectorAppearanceNavigation = 0;
inline constexpr std::int64_t kSSOAccountSelectorAppearanceBottomSheet = 1;

class SSOAccountSelectorViewController : public KRVCollectionViewController,
                                         public ZANUIViewController,
                                         public SSOAccountSelectorIdentityContentViewDelegate,
                                         public ZANModalTarget {
 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;
  using Identities = std::vector<Identity>;
  using Orientations = platform::ui::InterfaceOrientationMask;

  // The pushed selector: single selection, titled string 3.
  static std::shared_ptr<SSOAccountSelectorViewController> make(
      std::shared_ptr<SSOService> service, bool showsCancelButton, bool shouldAutoRotate, Orientations supportedOrientations,
      bool requiresSignIn, std::optional<std::string> accountsHeaderTitle, Identity signedInIdentity,
      std::weak_ptr<SSOAccountSelectorDelegate> delegate);
  // The bottom-sheet selector: single selection, no title, no close item.
  static std::shared_ptr<SSOAccountSelectorViewController> make(std::shared_ptr<SSOService> service, bool requiresSignIn,
                                                                Identity signedInIdentity,
                                                                std::weak_ptr<SSOAccountSelectorDelegate> delegate);
  // The pushed selector in multiple selection, with a close item and titled string 17; an empty
  // header title becomes string 7 with the app's short name.
  static std::shared_ptr<SSOAccountSelectorViewController> makeForMultipleSelection(
      std::shared_ptr<SSOService> service, bool shouldAutoRotate, Orientations supportedOrientations, bool requiresSignIn,
      std::optional<std::string> accountsHeaderTitle, const Identities& selectedIdentities,
      std::weak_ptr<SSOAccountSelectorDelegate> delegate);

  SSOAccountSelectorViewController() = default;
  ~SSOAccountSelectorViewController() override;

  // --- State ---------------------------------------------------------------------------------
  std::shared_ptr<SSOAccountSelectorDelegate> accountSelectorDelegate() const { return delegate_.lock(); }
  const std::shared_ptr<SSOService>& service() const { return service_; }
  bool requiresSignIn() const { return requiresSignIn_; }
  const Identity& signedInIdentity() const { return signedInIdentity_; }
  const std::optional<std::string>& shortAppName() const { return shortAppName_; }
  void setShortAppName(std::optional<std::string> name) { shortAppName_ = std::move(name); }
  const std::optional<std::string>& accountsHeaderTitle() const { return accountsHeaderTitle_; }
  bool supportsMultipleSelection() const { return supportsMultipleSelection_; }
  const Identities& selectedIdentities() const { return selectedIdentities_; }
  const Identities& oldIdentities() const { return oldIdentities_; }
  bool externallyTriggeredDismissal() const { return externallyTriggeredDismissal_; }
  void setExternallyTriggeredDismissal(bool value) { externallyTriggeredDismissal_ = value; }
  bool disableAccountManagement() const { return disableAccountManagement_; }
  void setDisableAccountManagement(bool value) { disableAccountManagement_ = value; }
  std::int64_t appearance() const { return appearance_; }
  void setAppearance(std::int64_t appearance) { appearance_ = appearance; }
  const Identities& orderedIdentities() const { return orderedIdentities_; }
  bool showsCancelButton() const { return showsCancelButton_; }
  bool isRemoving() const { return removing_; }
  bool isSigningIn() const { return signingIn_; }
  const std::shared_ptr<platform::ui::BarButtonItem>& manageButton() const { return manageButton_; }
  const std::shared_ptr<platform::ui::View>& closeButton() const { return closeButton_; }
  void setCloseButton(std::shared_ptr<platform::ui::View> button) { closeButton_ = std::move(button); }
  const std::shared_ptr<SSOAccountHeaderLabelView>& accountsHeaderView() const { return accountsHeaderView_; }
  void setAccountsHeaderView(std::shared_ptr<SSOAccountHeaderLabelView> view) { accountsHeaderView_ = std::move(view); }
  const std::shared_ptr<SSOActivityShieldView>& removeShieldView() const { return removeShieldView_; }
  const Identity& identityPendingRemoval() const { return identityPendingRemoval_; }
  const std::optional<platform::ui::IndexPath>& addAccountIndexPath() const { return addAccountIndexPath_; }
  const std::optional<platform::ui::IndexPath>& manageAccountsIndexPath() const { return manageAccountsIndexPath_; }

  // --- Operations of the owner -----------------------------------------------------------------
  // Sets the chosen account and reloads the list; the animated flag has no effect.
  void updateSignedInIdentity(Identity identity, bool animated);
  // Appends the identity to the selection and refreshes.
  void addAndSelectIdentity(const Identity& identity);
  // The account's `canSelect` at that position of the list; false past the end.
  bool canSelectIdentityForRow(std::int64_t row) const;
  // The account of a path in section 0; nothing for other sections and rows past the list.
  Identity identityForIndexPath(platform::ui::IndexPath indexPath) const;
  // The close item's action.
  void close();

  // --- View controller -------------------------------------------------------------------------
  platform::ui::Size preferredContentSize() const override;
  bool shouldAutorotate() const override { return shouldAutorotateValue_; }
  Orientations supportedInterfaceOrientations() const override { return supportedOrientations_; }
  std::optional<bool> extendsToTopEdge() const override { return false; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // In the bottom sheet, announces a new preferred size when the rows' height changed.
  void viewDidLayoutSubviews() override;

  // --- Collection hooks ------------------------------------------------------------------------
  std::optional<platform::ui::EdgeInsets> insetForSectionAtIndex(CollectionView& collectionView, Layout& layout,
                                                                 int section) override;
  std::optional<KRVCollectionViewCellDividerStyle> cellDividerStyleForSection(KRVCollectionView&, int section) override;
  void didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) override;

  // --- Rows ------------------------------------------------------------------------------------
  void accountSelectorIdentityContentViewDidTapRemove(SSOAccountSelectorIdentityContentViewObject& object) override;
  void accountSelectorIdentityContentViewDidToggle(SSOAccountSelectorIdentityContentViewObject& object,
                                                   bool didToggleSwitch) override;

  // --- Steps (public for the owner's tests and for subclasses) ----------------------------------
  // Reloads the accounts, updates the bar, builds the model and filters every account.
  void refreshProfiles();
  void updateModel();
  void updateHeaderBarState();
  // The manage button's action: enters or leaves remove mode, or cancels a pending removal.
  void toggleRemove();
  void confirmRemoveIdentity(const Identity& identity);
  void removeIdentityDidConfirm(ZANModalView& alertView);
  void removeIdentity(const Identity& identity);
  void removeIdentityDidCancel();

 private:
  static std::shared_ptr<SSOAccountSelectorViewController> makeBase(std::shared_ptr<SSOService> service,
                                                                    bool requiresSignIn, Identity signedInIdentity,
                                                                    std::weak_ptr<SSOAccountSelectorDelegate> delegate);
  std::shared_ptr<SSOAccountSelectorViewController> self();
  std::weak_ptr<SSOAccountSelectorViewController> weakSelf();

  // Model pieces (SSOAccountSelectorModel.cpp).
  std::shared_ptr<ZANContentViewObject> modelObjectForIdentity(const Identity& identity);
  std::shared_ptr<ZANContentViewObject> modelObjectForAddAccount();
  std::shared_ptr<ZANContentViewObject> modelObjectForManageAccounts();
  std::shared_ptr<ZANContentViewObject> modelObjectForSingleAppSignOut();
  void filterThroughClientWithIdentity(const Identity& identity, const SSOProfilePtr& profile);
  // Whether the manage-accounts row stands in for the manage button, and whether it is shown.
  bool isManageButtonReplaced() const;
  bool isManageRowShown() const;
  // Where the add and manage rows are now in the model.
  void readActionRowPaths();
  std::vector<std::shared_ptr<SSOAccountSelectorIdentityContentViewObject>> accountRows() const;

  // Bar pieces (SSOAccountSelectorBar.cpp).
  void updateLeftBarItems();
  void setRightBarButtonItemEnabled(bool enabled);
  void postScreenChanged(std::shared_ptr<platform::ui::Accessible> element);

  // Removal and taps (SSOAccountSelectorRemoval.cpp, SSOAccountSelectorTaps.cpp).
  void showRemoveShield();
  void hideRemoveShield();
  void removalDidFinish(const Identity& identity, const std::optional<platform::Error>& error);
  void accountDidSelect(const Identity& identity, platform::ui::IndexPath indexPath);
  void singleAppSignOutButtonDidTap();
  void addAccountDidTap(platform::ui::IndexPath indexPath);
  void manageAccountDidTap();
  // Dismisses the bottom sheet the selector lives in, then runs `then` (at once when nothing is
  // presented).
  void dismissThen(std::function<void()> then);
  void switchToIdentity(Identity from, Identity to, bool markSigningIn);

  std::weak_ptr<SSOAccountSelectorDelegate> delegate_;
  std::shared_ptr<SSOService> service_;
  bool requiresSignIn_ = false;
  Identity signedInIdentity_;
  std::optional<std::string> shortAppName_;
  std::optional<std::string> accountsHeaderTitle_;
  bool supportsMultipleSelection_ = false;
  Identities selectedIdentities_;
  Identities oldIdentities_;
  bool externallyTriggeredDismissal_ = false;
  bool disableAccountManagement_ = false;
  std::int64_t appearance_ = kSSOAccountSelectorAppearanceNavigation;
  Identities orderedIdentities_;
  bool showsCancelButton_ = false;
  bool shouldAutorotateValue_ = false;
  Orientations supportedOrientations_ = 0;
  bool removing_ = false;
  bool signingIn_ = false;
  std::shared_ptr<platform::ui::BarButtonItem> manageButton_;
  std::shared_ptr<platform::ui::View> closeButton_;
  std::shared_ptr<SSOAccountHeaderLabelView> accountsHeaderView_;
  std::shared_ptr<SSOActivityShieldView> removeShieldView_;
  Identity identityPendingRemoval_;
  // Tells the answers of one removal from those of an earlier, abandoned one.
  std::uint64_t removalGeneration_ = 0;
  std::optional<platform::ui::BarButtonItems> hiddenLeftBarButtonItems_;
  std::optional<platform::ui::IndexPath> addAccountIndexPath_;
  std::optional<platform::ui::IndexPath> manageAccountsIndexPath_;
  std::shared_ptr<ZANContentViewObject> addAccountObject_;
  std::shared_ptr<ZANContentViewObject> manageAccountsObject_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
