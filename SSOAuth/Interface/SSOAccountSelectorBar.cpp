// The account selector's navigation bar (title, close item, manage button) and its remove mode.
#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "platform/ui/accessibility/accessibility_bus.h"

using platform::ui::IndexPath;

void SSOAccountSelectorViewController::updateHeaderBarState() {
  if (supportsMultipleSelection_) {
    // In remove mode the title and the manage button's label switch, and the multiple-selection
    // header hides.
    setTitle(SSOLocalizedString(removing_ ? SSOStringIDButtonEdit : SSOStringIDMultipleSelectionTitle));
    if (manageButton_) manageButton_->setTitle(SSOLocalizedString(removing_ ? SSOStringIDButtonCancel : SSOStringIDButtonEdit));
    if (accountsHeaderView_) accountsHeaderView_->setHidden(removing_);
  } else {
    setTitle(SSOLocalizedString(removing_ ? SSOStringIDButtonManage : SSOStringIDSelect));
    if (manageButton_) manageButton_->setTitle(SSOLocalizedString(removing_ ? SSOStringIDButtonCancel : SSOStringIDButtonManage));
  }
  updateLeftBarItems();
  if (!manageButton_) return;
  const auto& item = navigationItem();
  // The manage button shows only when there are accounts, management is allowed and nothing
  // replaces the button; it is re-set only when it differs from the current item.
  const bool showsButton = !orderedIdentities_.empty() && !disableAccountManagement_ && !isManageButtonReplaced();
  if (showsButton) {
    if (item->rightBarButtonItem() != manageButton_) item->setRightBarButtonItem(manageButton_);
  } else if (item->rightBarButtonItem()) {
    item->setRightBarButtonItem(nullptr);
  }
}

void SSOAccountSelectorViewController::updateLeftBarItems() {
  const auto& item = navigationItem();
  if (removing_) {
    // The left items are stashed only once, so a second call in remove mode does not overwrite
    // them with the now-empty list.
    if (!hiddenLeftBarButtonItems_ && !item->leftBarButtonItems().empty()) {
      hiddenLeftBarButtonItems_ = item->leftBarButtonItems();
      item->setLeftBarButtonItems({});
    }
  } else if (hiddenLeftBarButtonItems_) {
    item->setLeftBarButtonItems(std::move(*hiddenLeftBarButtonItems_));
    hiddenLeftBarButtonItems_.reset();
  }
}

void SSOAccountSelectorViewController::setRightBarButtonItemEnabled(bool enabled) {
  const auto& item = navigationItem();
  const auto right = item->rightBarButtonItem();
  if (!right) return;
  // A header that mirrors the item redraws on the item key.
  item->willChangeValueForKey("rightBarButtonItem");
  right->setEnabled(enabled);
  item->didChangeValueForKey("rightBarButtonItem");
}

void SSOAccountSelectorViewController::postScreenChanged(std::shared_ptr<platform::ui::Accessible> element) {
  if (element) {
    platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::ScreenChanged, element);
  } else {
    // With no element the screen-change notice is posted without a focus target.
    platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::ScreenChanged);
  }
}

void SSOAccountSelectorViewController::toggleRemove() {
  // While a removal shield is up, the toggle hands off to removeIdentityDidCancel instead of
  // flipping the mode.
  if (removing_ && removeShieldView_) {
    removeIdentityDidCancel();
    return;
  }
  removing_ = !removing_;
  updateHeaderBarState();
  const auto& model = this->model();
  if (model && isCollectionViewLoaded()) {
    auto& view = *collectionView();
    // The model and the view change in one batch, so the view never shows a half-updated list.
    model->performBatchUpdates(
        [&] {
          if (removing_) {
            // Remove mode drops the add-account row and the second section, leaving only the
            // accounts.
            if (addAccountIndexPath_) model->removeItemAtIndexPath(*addAccountIndexPath_);
            if (model->numberOfSections() >= 2) model->removeSection(1);
          } else {
            // Only a missing add-account row is inserted; with 2 accounts it goes to item 2 of
            // section 0, and its object is made once and reused.
            if (!addAccountIndexPath_) {
              // Right after the accounts, before the manage-accounts row when there is one.
              const int accounts = static_cast<int>(accountRows().size());
              if (!addAccountObject_) addAccountObject_ = modelObjectForAddAccount();
              model->insertItem(addAccountObject_, IndexPath::forItem(accounts, 0));
            }
            // The single-app sign-out section comes back only when sign-in is not required and the
            // section is missing.
            if (!requiresSignIn_ && model->numberOfSections() < 2) model->addItem(modelObjectForSingleAppSignOut(), 1);
          }
        },
        view);
    // Runs after the batch, once the rows have moved.
    readActionRowPaths();
    for (const auto& row : accountRows()) row->setEditing(removing_);
  }
  // Leaving remove mode with multiple selection moves accessibility focus to the close button;
  // otherwise focus goes to the first cell, when there is one.
  if (supportsMultipleSelection_ && !removing_) {
    postScreenChanged(closeButton_);
  } else if (isCollectionViewLoaded() && collectionView()->numberOfSections() > 0 &&
             collectionView()->numberOfItemsInSection(0) > 0) {
    postScreenChanged(collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
  }
}
