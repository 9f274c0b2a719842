// The manage-accounts screen: every account of the sign-in service in display order, each row
// opening that account's details page (with the host's extensions), then an add-account row that
// starts the add-account flow of a new sign-in interface controller presented from this screen. The
// list follows the identity-list change and the return to the foreground; each account's row is
// redrawn when its profile answer arrives, unless the provider refused the account's grant.
//
// Main thread only. Made with make(), which builds the list at once; the screen holds its service
// and extensions strongly and observes its notifications from loading until it is destroyed.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "SSOAuth/Interface/SSOAccountManagerExtension.h"
#include "SSOAuth/Interface/SSOInterfaceControllerDelegate.h"
#include "SSOAuth/Interface/SSOInterfaceFlows.h"
#include "SSOAuth/SSOService.h"
#include "platform/base/notification_center.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewController.h"

class SSOAccountManagerViewController : public KRVCollectionViewController, public SSOInterfaceControllerDelegate {
 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;

  // Titled string 52 capitalised; the list is built before the view loads.
  static std::shared_ptr<SSOAccountManagerViewController> make(std::shared_ptr<SSOService> service,
                                                               SSOAccountManagerExtensions extensions,
                                                               bool showsCancelButton = false);
  SSOAccountManagerViewController() = default;
  ~SSOAccountManagerViewController() override;

  const std::shared_ptr<SSOService>& service() const { return service_; }
  const SSOAccountManagerExtensions& extensions() const { return extensions_; }
  const std::vector<Identity>& orderedIdentities() const { return orderedIdentities_; }
  bool showsCancelButton() const { return showsCancelButton_; }
  // What starts the add-account flow; new sign-in interface controllers unless set.
  void setInterfaceFlowsFactory(SSOInterfaceFlowsFactory factory) { flowsFactory_ = std::move(factory); }

  // --- The interface controller's delegate: the add-account flow is presented from here ----------
  ViewControllerPtr presentingViewControllerForInterfaceController(SSOInterfaceController&) override;

  // --- Operations ---------------------------------------------------------------------------------
  // The close item's action: dismisses the screen.
  void close();
  // Reloads the accounts, rebuilds the list and asks for every account's profile.
  void refreshProfiles();
  // Redraws the row of that very identity object, when it is still listed.
  void refreshProfileForIdentity(const Identity& identity);
  // Pushes the details page of the account at that row of section 0.
  void showAccountDetailsForIdentityAtIndexPath(IndexPath indexPath);
  // Starts the add-account flow; a failure other than a cancel shows the error dialog.
  void addAccount();
  // The error dialog with the string id as title; nothing for no error.
  void showAlertViewForError(const std::optional<platform::Error>& error, std::int32_t stringID);

  // --- View controller and collection hooks -------------------------------------------------------
  void viewDidLoad() override;
  std::optional<platform::ui::EdgeInsets> insetForSectionAtIndex(CollectionView& collectionView, Layout& layout,
                                                                 int section) override;
  std::optional<KRVCollectionViewCellDividerStyle> cellDividerStyleForSection(KRVCollectionView&, int section) override;
  void didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) override;

 private:
  std::shared_ptr<SSOAccountManagerViewController> self();

  std::shared_ptr<SSOService> service_;
  SSOAccountManagerExtensions extensions_;
  std::vector<Identity> orderedIdentities_;
  bool showsCancelButton_ = false;
  SSOInterfaceFlowsFactory flowsFactory_ = SSODefaultInterfaceFlowsFactory();
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

// The text capitalised without a locale's rules: each word's first letter upper case, the rest
// lower case, words parted by white space.
std::string SSOCapitalizedString(std::string_view text);
