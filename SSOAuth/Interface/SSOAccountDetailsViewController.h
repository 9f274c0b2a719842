// The page of one account, opened from the account manager: a group of rows from each extension the
// host supplied, then a remove-account row. Removing asks for confirmation, has the sign-in service
// forget the account behind an activity shield and leaves the page when that succeeds; a failure
// shows the error dialog and keeps the page and the account.
//
// Taps are routed by the map from section to extension recorded while the rows were built: an
// extension that shows no rows has no section, so it never receives another extension's taps, and
// a row that an extension left out shifts nothing. A tap asks the extension again for the row's
// action and object, and does nothing for a row the extension no longer shows.
//
// Main thread only. Made with make(); the page holds its service, identity and extensions strongly
// and is their host. The forget operation's result counts once, on the main queue, for the removal
// that asked for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SSOAuth/Interface/SSOAccountManagerExtension.h"
#include "SSOAuth/Interface/SSOActivityShieldView.h"
#include "SSOAuth/SSOService.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewController.h"

class SSOAccountDetailsViewController : public KRVCollectionViewController,
                                        public SSOAccountManagerExtensionHost,
                                        public ZANAlertViewDelegate {
 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;

  // Titled with the account's full name.
  static std::shared_ptr<SSOAccountDetailsViewController> make(std::shared_ptr<SSOService> service, Identity identity,
                                                               SSOAccountManagerExtensions extensions,
                                                               bool showsCancelButton = false);
  SSOAccountDetailsViewController() = default;

  const Identity& identity() const { return identity_; }
  const std::shared_ptr<SSOService>& service() const { return service_; }
  const SSOAccountManagerExtensions& extensions() const { return extensions_; }
  bool showsCancelButton() const { return showsCancelButton_; }
  const std::shared_ptr<SSOActivityShieldView>& removeShieldView() const { return removeShieldView_; }
  // The dialog the page shows (the confirmation or an error), nothing when none.
  const std::shared_ptr<ZANAlertView>& alertView() const { return alertView_; }
  // The extension whose rows fill a section, by its index in extensions(); nothing for the
  // remove-account section and sections that do not exist.
  std::optional<std::size_t> extensionIndexForSection(int section) const;

  // --- The extensions' host ---------------------------------------------------------------------
  void extensionContentNeedsUpdate() override { refreshExtensions(); }
  std::shared_ptr<SSOIdentityPrivate> currentIdentity() const override { return identity_; }

  // --- Operations ---------------------------------------------------------------------------------
  // The close item's action: dismisses the page.
  void close();
  // Leaves the page: pops the kit's navigation container or the navigation controller above it,
  // or dismisses the page when nothing pops. The popped controller, if any.
  std::shared_ptr<platform::ui::ViewController> popViewControllerFromNavigationStack();
  // Rebuilds the rows from every extension and reloads the list.
  void refreshExtensions();
  // Shows the removal confirmation.
  void confirmRemoveIdentity();
  // Shows the shield and asks the service to forget the account (ignored while one is running).
  void removeIdentity();
  // The error dialog with the string id as title; nothing for no error.
  void showAlertViewForError(const std::optional<platform::Error>& error, std::int32_t stringID);

  // --- View controller and collection hooks -------------------------------------------------------
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Dismisses the dialog shown through its cancel action, then tells the extensions.
  void viewWillDisappear(bool animated) override;
  std::optional<platform::ui::EdgeInsets> insetForSectionAtIndex(CollectionView& collectionView, Layout& layout,
                                                                 int section) override;
  void didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) override;

  // --- The dialogs' delegate ----------------------------------------------------------------------
  using ZANAlertViewDelegate::alertViewDidDisappear;
  bool respondsToAlertViewDidDisappear() const override { return true; }
  void alertViewDidDisappear(ZANAlertView& alertView) override;

 private:
  // Which extension built a section, and which of its rows each item is.
  struct SectionRoute {
    std::size_t extension;
    std::vector<std::int64_t> rows;
  };

  std::shared_ptr<SSOAccountDetailsViewController> self();
  std::shared_ptr<ZANContentViewObject> removeAccountObject() const;
  void showRemoveShield();
  void hideRemoveShield();
  void removalDidFinish(const std::optional<platform::Error>& error);
  void routeTap(IndexPath indexPath);

  Identity identity_;
  std::shared_ptr<SSOService> service_;
  SSOAccountManagerExtensions extensions_;
  bool showsCancelButton_ = false;
  std::shared_ptr<SSOActivityShieldView> removeShieldView_;
  std::shared_ptr<ZANAlertView> alertView_;
  std::vector<SectionRoute> routes_;
  bool removing_ = false;
  // Tells the result of one removal from that of an earlier one.
  std::uint64_t removalGeneration_ = 0;
};
