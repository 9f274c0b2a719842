// The account details page: its rows from the extensions, the tap routing, leaving the page and
// the removal of the account.
#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"

#include <atomic>

#include "SSOAuth/Interface/SSOAccessibilityIdentifiers.h"
#include "SSOAuth/Interface/SSOAccountErrorDialog.h"
#include "SSOAuth/Interface/SSOCloseBarButtonItem.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/SSOConfiguration.h"
#include "platform/base/assert.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"
#include "uikit/UINavigation/ZANUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationController.h"

using platform::ui::IndexPath;

// Builds the page through a shared pointer, as self() and the weak captures need; it asserts that
// the service and account are present and takes its title from the account's full name.
std::shared_ptr<SSOAccountDetailsViewController> SSOAccountDetailsViewController::make(
    std::shared_ptr<SSOService> service, Identity identity, SSOAccountManagerExtensions extensions,
    bool showsCancelButton) {
  PLATFORM_ASSERT(service != nullptr, "The account details page needs a sign-in service.");
  PLATFORM_ASSERT(identity != nullptr, "The account details page needs an account.");
  auto page = std::make_shared<SSOAccountDetailsViewController>();
  page->service_ = std::move(service);
  page->identity_ = std::move(identity);
  page->extensions_ = std::move(extensions);
  page->showsCancelButton_ = showsCancelButton;
  page->setTitle(page->identity_->userFullName());
  return page;
}

// Valid only while the page is owned by a shared pointer, which make() ensures.
std::shared_ptr<SSOAccountDetailsViewController> SSOAccountDetailsViewController::self() {
  return std::static_pointer_cast<SSOAccountDetailsViewController>(sharedFromThis());
}

// --- Rows ------------------------------------------------------------------------------------------

std::shared_ptr<ZANContentViewObject> SSOAccountDetailsViewController::removeAccountObject() const {
  // The remove row: red text, an identifier that automation finds, and the button trait added to
  // the row's existing traits.
  auto row = ZANTextContentViewObject::objectWithTitle(SSOLocalizedString(SSOStringIDButtonRemove), {});
  row->setTextColor(platform::ui::Color::rgba(1, 0, 0));
  row->setAccessibilityIdentifier(std::string(kSSOAccessibilityIdentifierRemoveAccountButton));
  row->setAccessibilityTraits(row->accessibilityTraits() | platform::ui::kAccessibilityTraitButton);
  return row;
}

// Rebuilds the model on each call. For extensions [A with 2 rows, null, B with no rows, C with
// rows 0 and 2 and a null row 1], the sections are A, C and the removal row, and routes_ becomes
// [{0, [0,1]}, {3, [0,2]}].
void SSOAccountDetailsViewController::refreshExtensions() {
  const auto host = std::static_pointer_cast<SSOAccountManagerExtensionHost>(self());
  auto model = std::make_shared<KRVCollectionViewModel>(std::static_pointer_cast<KRVCollectionViewModelDelegate>(self()));
  // Sections are made here, one per extension with rows, so that nothing an extension answers (a
  // header object, a missing row) can shift another extension's section or rows.
  std::vector<SectionRoute> routes;
  for (std::size_t index = 0; index < extensions_.size(); ++index) {
    const auto& extension = extensions_[index];
    if (!extension) continue;
    SectionRoute route{index, {}};
    // A count of zero or less yields no rows.
    const std::int64_t count = extension->numberOfRowsForExtensionHost(host);
    std::vector<std::shared_ptr<ZANContentViewObject>> objects;
    for (std::int64_t row = 0; row < count; ++row) {
      auto object = extension->contentViewObjectForExtensionHost(host, row);
      // A null object is skipped, but route.rows keeps the extension's own row number, so a tap
      // still reaches the right row.
      if (!object) continue;
      objects.push_back(std::move(object));
      route.rows.push_back(row);
    }
    // An extension without any object gets neither a section nor a route, so the section index and
    // the routes_ index stay the same.
    if (objects.empty()) continue;
    const int section = model->numberOfSections();
    model->addSectionModelObject();
    for (const auto& object : objects) model->addItem(object, section, false);
    routes.push_back(std::move(route));
  }
  // The removal row is always the last section, which is what didSelectItemAtIndexPath tests for.
  const int removeSection = model->numberOfSections();
  model->addSectionModelObject();
  model->addItem(removeAccountObject(), removeSection, false);
  // Routes are replaced before the model, so taps on the new sections find their matching routes.
  routes_ = std::move(routes);
  setModel(model);
  // Before the view is loaded there is nothing to reload; viewDidLoad builds the model itself.
  if (isCollectionViewLoaded()) collectionView()->reloadData();
}

// The removal section and any out-of-range section give nullopt, since only extension sections
// have routes.
std::optional<std::size_t> SSOAccountDetailsViewController::extensionIndexForSection(int section) const {
  if (section < 0 || static_cast<std::size_t>(section) >= routes_.size()) return std::nullopt;
  return routes_[static_cast<std::size_t>(section)].extension;
}

// --- Life cycle ------------------------------------------------------------------------------------

void SSOAccountDetailsViewController::viewDidLoad() {
  KRVCollectionViewController::viewDidLoad();
  // Rows are built once the base controller has loaded its view.
  refreshExtensions();
  if (showsCancelButton_) {
    std::weak_ptr<SSOAccountDetailsViewController> weak = self();
    // The button holds the page only weakly, so the page is not kept alive by its own button; a
    // page that is already gone ignores the tap.
    navigationItem()->setLeftBarButtonItem(SSOMakeCloseBarButtonItem(weak, [weak] {
      if (auto page = weak.lock()) page->close();
    }));
  }
  collectionView()->styleController()->setCellStyle(KRVCollectionViewCellStyleGrouped);
}

void SSOAccountDetailsViewController::viewWillAppear(bool animated) {
  KRVCollectionViewController::viewWillAppear(animated);
  // Only extensions that answer respondsToExtensionWillAppear are told; null entries are skipped.
  const auto host = std::static_pointer_cast<SSOAccountManagerExtensionHost>(self());
  for (const auto& extension : extensions_)
    if (extension && extension->respondsToExtensionWillAppear()) extension->extensionWillAppear(host);
}

void SSOAccountDetailsViewController::viewWillDisappear(bool animated) {
  KRVCollectionViewController::viewWillDisappear(animated);
  // A shown alert is cancelled when the page leaves. The local copy keeps the alert alive even if
  // alertViewDidDisappear resets alertView_ during the dismissal.
  if (auto shown = alertView_) shown->dismissWithCancelAction(true);
  const auto host = std::static_pointer_cast<SSOAccountManagerExtensionHost>(self());
  for (const auto& extension : extensions_)
    if (extension && extension->respondsToExtensionWillDisappear()) extension->extensionWillDisappear(host);
}

std::optional<platform::ui::EdgeInsets> SSOAccountDetailsViewController::insetForSectionAtIndex(
    CollectionView& collectionView, Layout& layout, int section) {
  auto insets = KRVCollectionViewController::insetForSectionAtIndex(collectionView, layout, section)
                    .value_or(platform::ui::EdgeInsets{});
  // Only the first section loses its top inset; a missing base inset counts as zero.
  if (section == 0) insets.top = 0;
  return insets;
}

void SSOAccountDetailsViewController::alertViewDidDisappear(ZANAlertView& alertView) {
  // Cleared only if the alert that left is the current one, so a late call from an older alert
  // does not drop a newer one.
  if (alertView_.get() == &alertView) alertView_.reset();
}

// --- Taps ------------------------------------------------------------------------------------------

void SSOAccountDetailsViewController::didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) {
  KRVCollectionViewController::didSelectItemAtIndexPath(collectionView, indexPath);
  const auto& model = this->model();
  // No model or a section outside it is ignored.
  if (!model || indexPath.section < 0 || indexPath.section >= model->numberOfSections()) return;
  // The last section is always the removal row.
  if (indexPath.section == model->numberOfSections() - 1) {
    confirmRemoveIdentity();
    return;
  }
  routeTap(indexPath);
}

void SSOAccountDetailsViewController::routeTap(IndexPath indexPath) {
  // Sections or items without a route do nothing. In the example from refreshExtensions, section 1
  // item 1 reaches row 2 of extension C.
  if (indexPath.section < 0 || static_cast<std::size_t>(indexPath.section) >= routes_.size()) return;
  const auto& route = routes_[static_cast<std::size_t>(indexPath.section)];
  if (indexPath.item() < 0 || static_cast<std::size_t>(indexPath.item()) >= route.rows.size()) return;
  const std::int64_t row = route.rows[static_cast<std::size_t>(indexPath.item())];
  const auto extension = extensions_[route.extension];
  const auto host = std::static_pointer_cast<SSOAccountManagerExtensionHost>(self());
  // The extension may have fewer rows by now; a row it no longer shows does nothing.
  if (row >= extension->numberOfRowsForExtensionHost(host)) return;
  // An extension may offer no action for a row; it is then given the row's object fresh, as it
  // answers now.
  auto action = extension->actionForExtensionHost(host, row);
  if (!action) return;
  action(extension->contentViewObjectForExtensionHost(host, row), host);
}

// --- Leaving ---------------------------------------------------------------------------------------

void SSOAccountDetailsViewController::close() { dismissViewController(true); }

std::shared_ptr<platform::ui::ViewController> SSOAccountDetailsViewController::popViewControllerFromNavigationStack() {
  // The zan navigation container is asked first; it decides the result by itself.
  if (auto container = zan_navigationController(*this)) return container->popViewControllerAnimated(true);
  std::shared_ptr<platform::ui::ViewController> popped;
  if (auto navigation = navigationController()) popped = navigation->popViewController(true);
  // When no navigation controller popped anything, the page is dismissed instead and nullptr is
  // returned.
  if (!popped) dismissViewController(true);
  return popped;
}

// --- Removal ---------------------------------------------------------------------------------------

void SSOAccountDetailsViewController::confirmRemoveIdentity() {
  // The confirmation holds the page only weakly, so an alert that outlives the page removes
  // nothing.
  std::weak_ptr<SSOAccountDetailsViewController> weak = self();
  auto alert = ZANAlertView::confirmationDialogWithAction(
      [weak] {
        if (auto page = weak.lock()) page->removeIdentity();
      },
      SSOLocalizedString(SSOStringIDRemoveAccount), kSSOAccessibilityIdentifierConfirmationRemoveButton);
  // As the delegate, the page hears of the alert's disappearance and clears alertView_.
  alert->setDelegate(std::static_pointer_cast<ZANAlertViewDelegate>(self()));
  // An account without an email gives an empty name in the title.
  alert->setTitle(SSOLocalizedFormat(SSOStringIDRemoveAccountAlertTitle, identity_->userEmail().value_or("")));
  alert->setSubtitle(SSOLocalizedFormat(SSOStringIDRemoveAccountConfirmationMessageV3,
                                        service_->configuration()->shortAppName().value_or("")));
  alert->setAccessibilityIdentifier(std::string(kSSOAccessibilityIdentifierRemoveAccountConfirmationAlert));
  alertView_ = alert;
  alert->show();
}

void SSOAccountDetailsViewController::removeIdentity() {
  // A second tap while a removal runs does nothing.
  if (removing_) return;
  removing_ = true;
  // Each removal gets a new number, and an answer counts only when it carries the current one.
  const std::uint64_t generation = ++removalGeneration_;
  showRemoveShield();
  std::weak_ptr<SSOAccountDetailsViewController> weak = self();
  // The answer counts once, on the main queue, and only for this very removal.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  (void)service_->forgetIdentity(identity_, [weak, generation, answered](std::optional<platform::Error> error) {
    // Only the first call of the callback is acted on, whichever thread it comes from.
    if (answered->exchange(true)) return;
    platform::MainQueue::instance()->async([weak, generation, error = std::move(error)] {
      auto page = weak.lock();
      // The answer is dropped if the page is gone, no removal is running or a later removal has
      // begun.
      if (!page || !page->removing_ || page->removalGeneration_ != generation) return;
      page->removalDidFinish(error);
    });
  });
}

void SSOAccountDetailsViewController::removalDidFinish(const std::optional<platform::Error>& error) {
  // The flag and the shield are reset first, so a failure lets the user try again.
  removing_ = false;
  hideRemoveShield();
  if (error) {
    // On an error the page stays and shows the error.
    showAlertViewForError(error, SSOStringIDErrorUnableToSignOut);
    return;
  }
  // A page that has left the screen meanwhile, or lies under another page, is not left again: that
  // would take away a screen the user did not ask to leave.
  if (!isViewLoaded() || !view()->window()) return;
  // Only the top page of its navigation controller leaves itself.
  if (auto navigation = navigationController(); navigation && navigation->topViewController().get() != this) return;
  popViewControllerFromNavigationStack();
}

void SSOAccountDetailsViewController::showRemoveShield() {
  // Replaces any earlier shield reference and covers the page's view while the removal runs.
  removeShieldView_ = SSOActivityShieldView::make();
  removeShieldView_->captionLabel()->setText(SSOLocalizedString(SSOStringIDMessageRemovingAccount));
  removeShieldView_->displayAndAnimateInView(view());
}

void SSOAccountDetailsViewController::hideRemoveShield() {
  // Without a shield there is nothing to hide, so a second call does nothing.
  if (!removeShieldView_) return;
  removeShieldView_->activityIndicator()->stopAnimating();
  removeShieldView_->removeFromSuperview();
  removeShieldView_.reset();
}

void SSOAccountDetailsViewController::showAlertViewForError(const std::optional<platform::Error>& error,
                                                            std::int32_t stringID) {
  // A missing error shows nothing.
  if (!error) return;
  auto alert = SSOMakeErrorDialog(*error, stringID);
  alert->setDelegate(std::static_pointer_cast<ZANAlertViewDelegate>(self()));
  // Kept in alertView_ so that viewWillDisappear can cancel it and alertViewDidDisappear can clear
  // it.
  alertView_ = alert;
  alert->show();
}
